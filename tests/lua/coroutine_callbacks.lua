-- Games set their callbacks from coroutines: every binding that keeps a Lua function takes one
-- handed over inside a coroutine and later calls it (on the main state, the coroutine long gone).
local check = require "support.check"
local registry = require "support.registry"
local stage = require "support.stage"

local fixtures = stage.fixtures
local director, scene = stage.start()

local function tap(x, y)
    stage.tap(x, y, 1)
end

-- Steps frames until done() holds, pausing between them for work on other threads.
local function waitFor(done)
    for _ = 1, 600 do
        if done() then
            return
        end
        step(1)
        pause(5)
    end
end

-- A touchable widget of 100 x 50 centred at (x, y) in the scene.
local function placed(widget, x, y)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = 100, height = 50})
    widget:setPosition({x = x, y = y})
    widget:setTouchEnabled(true)
    scene:addChild(widget)
    return widget
end

local function inScene(node)
    scene:addChild(node)
    return node
end

local function timeline()
    local node = inScene(kt.Node:create())
    local event = kts.EventFrame:create()
    event:setEvent("boom")
    local track = kts.Timeline:create()
    track:addFrame(event)
    local action = kts.ActionTimeline:create()
    action:setDuration(10)
    action:addTimeline(track)
    node:runAction(action)
    track:setNode(node)
    return action
end

local function armature()
    local made = inScene(kts.Armature:create())
    made:addBone(kts.Bone:create("arm"), "")
    return made
end

local function webView()
    return inScene(ktexp.WebView:create())
end

local function layer()
    return inScene(kt.Layer:create())
end

local dispatcher = director:getEventDispatcher()
local parser
local audio = ktexp.AudioEngine
local tone = fixtures .. "audio/sine_mono_16.wav"

-- {name, make (on the main state), arm(object, fn) (inside a coroutine), fire(object) (on the main
-- state)}; the row passes when fn has been called once fire returns.
local rows = {
    {"Widget:addTouchEventListener", function() return placed(ktui.ImageView:create(), 100, 100) end,
        function(o, fn) o:addTouchEventListener(fn) end, function() tap(100, 100) end},
    {"Widget:addClickEventListener", function() return placed(ktui.ImageView:create(), 100, 200) end,
        function(o, fn) o:addClickEventListener(fn) end, function() tap(100, 200) end},
    {"CheckBox:addEventListener", function() return placed(ktui.CheckBox:create(), 100, 300) end,
        function(o, fn) o:addEventListener(fn) end, function() tap(100, 300) end},
    {"Slider:addEventListener",
        function()
            local slider = ktui.Slider:create()
            slider:loadBarTexture(fixtures .. "ui/bar-200x20.png")
            slider:loadSlidBallTextureNormal(fixtures .. "ui/ball-20x20.png")
            slider:setPosition({x = 550, y = 100})
            slider:setTouchEnabled(true)
            scene:addChild(slider)
            return slider
        end,
        function(o, fn) o:addEventListener(fn) end, function() tap(450, 100) end},
    {"TextField:addEventListener",
        function() return placed(ktui.TextField:create("name", "DejaVu Sans", 16), 250, 100) end,
        function(o, fn) o:addEventListener(fn) end, function(o) o:attachWithIME(); step(1) end},
    {"PageView:addEventListener",
        function()
            local pages = placed(ktui.PageView:create(), 250, 200)
            pages:addPage(ktui.Layout:create())
            pages:addPage(ktui.Layout:create())
            return pages
        end,
        function(o, fn) o:addEventListener(fn) end, function(o) o:scrollToPage(1); step(30) end},
    {"ScrollView:addEventListener",
        function()
            local view = placed(ktui.ScrollView:create(), 250, 300)
            view:setInnerContainerSize({width = 100, height = 500})
            return view
        end,
        function(o, fn) o:addEventListener(fn) end, function(o) o:scrollToTop(0.1, false); step(10) end},
    {"ListView:addScrollViewEventListener",
        function()
            local list = placed(ktui.ListView:create(), 400, 100)
            list:setInnerContainerSize({width = 100, height = 500})
            return list
        end,
        function(o, fn) o:addScrollViewEventListener(fn) end,
        function(o) o:scrollToTop(0.1, false); step(10) end},
    {"ListView:addEventListener",
        function()
            local list = placed(ktui.ListView:create(), 400, 200)
            local row = ktui.ImageView:create()
            row:ignoreContentAdaptWithSize(false)
            row:setContentSize({width = 100, height = 50})
            row:setTouchEnabled(true)
            list:pushBackCustomItem(row)
            step(1)
            return list
        end,
        -- A layout's corner is its position: the row's middle.
        function(o, fn) o:addEventListener(fn) end, function() tap(450, 225) end},
    {"EditBox:registerScriptEditBoxHandler",
        function()
            local box = ktui.EditBox:create({width = 100, height = 30}, fixtures .. "ui/solid-100x40.png", 0)
            box:setPosition({x = 400, y = 300})
            return inScene(box)
        end,
        function(o, fn) o:registerScriptEditBoxHandler(fn) end, function() step(1); tap(400, 300) end},
    -- The dispatcher takes a focus listener only once it has a function.
    {"EventListenerFocus:registerScriptHandler", function() return kt.EventListenerFocus:create() end,
        function(o, fn) o:registerScriptHandler(fn) end,
        function(o)
            dispatcher:addEventListenerWithFixedPriority(o, 1)
            local widget = ktui.Widget:create()
            widget:dispatchFocusEvent(nil, widget)
            dispatcher:removeEventListener(o)
        end},
    {"WebView:setOnShouldStartLoading", webView, function(o, fn) o:setOnShouldStartLoading(fn) end,
        function(o) o:loadURL("http://a.b/page"); step(1) end},
    {"WebView:setOnDidFailLoading", webView, function(o, fn) o:setOnDidFailLoading(fn) end,
        function(o) o:loadURL("http://a.b/page"); step(1) end},
    {"VideoPlayer:addEventListener", function() return inScene(ktexp.VideoPlayer:create()) end,
        function(o, fn) o:addEventListener(fn) end, function(o) o:onPlayEvent(0) end},
    {"ArmatureAnimation:setMovementEventCallFunc", armature,
        function(o, fn) o:getAnimation():setMovementEventCallFunc(fn) end,
        function(o) o:getAnimation():movementEvent(o, 1, "walk"); o:update(0) end},
    {"ArmatureAnimation:setFrameEventCallFunc", armature,
        function(o, fn) o:getAnimation():setFrameEventCallFunc(fn) end,
        function(o) o:getAnimation():frameEvent(o:getBone("arm"), "hit", 2, 3); o:update(0) end},
    {"ArmatureDataManager:addArmatureFileInfoAsync", function() return kts.ArmatureDataManager:getInstance() end,
        function(o, fn) o:addArmatureFileInfoAsync(fixtures .. "armature/hero.ExportJson", fn) end},
    {"ActionTimeline:setFrameEventCallFunc", timeline, function(o, fn) o:setFrameEventCallFunc(fn) end,
        function(o) o:gotoFrameAndPlay(0, 10, false) end},
    {"CustomGUIReader:create (create function)", function() return kts.GUIReader:getInstance() end,
        function(_, fn)
            kts.CustomGUIReader:create("ProbeCustom", function() fn(); return ktui.Widget:create() end, nil)
        end,
        function(o) o:widgetFromJsonFile(fixtures .. "layout/custom.json") end},
    {"CustomGUIReader:create (property function)", function() return kts.GUIReader:getInstance() end,
        function(_, fn) kts.CustomGUIReader:create("ProbeCustom", function() end, fn) end,
        function(o) o:widgetFromJsonFile(fixtures .. "layout/custom.json") end},
    {"StudioLoader:createNode", function() end,
        function(_, fn) inScene(kt.StudioLoader:createNode(fixtures .. "nodetree/widgets.csb", fn)) end},
    {"AudioEngine:setFinishCallback", function() return audio:play2d(tone, false) end,
        function(id, fn) audio:setFinishCallback(id, fn) end},
    {"Node:registerScriptHandler", function() return kt.Node:create() end,
        function(o, fn) o:registerScriptHandler(fn) end, inScene},
    {"Node:scheduleUpdateWithPriorityLua", function() return inScene(kt.Node:create()) end,
        function(o, fn) o:scheduleUpdateWithPriorityLua(fn, 0) end, function() step(1) end},
    {"Node:enumerateChildren", function() local n = kt.Node:create(); n:addChild(kt.Node:create(), 0, "c"); return n end,
        function(o, fn) o:enumerateChildren("c", fn) end},
    {"Scheduler:scheduleScriptFunc", function() return director:getScheduler() end,
        function(o, fn)
            local entry
            entry = o:scheduleScriptFunc(function() o:unscheduleScriptEntry(entry); fn() end, 0, false)
        end,
        function() step(1) end},
    {"CallFunc:create", function() return inScene(kt.Node:create()) end,
        function(o, fn) o:runAction(kt.CallFunc:create(fn)) end, function() step(2) end},
    {"MenuItem:registerScriptTapHandler", function() return kt.MenuItemFont:create("go") end,
        function(o, fn) o:registerScriptTapHandler(fn) end, function(o) o:activate() end},
    {"TextureCache:addImageAsync", function() return director:getTextureCache() end,
        function(o, fn) o:addImageAsync(fixtures .. "ui/ball-20x20.png", fn) end},
    {"utils:captureScreen", function() end,
        function(_, fn) kt.utils:captureScreen(fn, os.tmpname() .. ".png") end, function() step(2) end},
    {"Layer:registerScriptTouchHandler", layer,
        function(o, fn) o:registerScriptTouchHandler(fn) end,
        function(o) o:setTouchEnabled(true); tap(10, 10); o:setTouchEnabled(false) end},
    {"Layer:registerScriptKeypadHandler", layer,
        function(o, fn) o:registerScriptKeypadHandler(fn) end,
        function(o) o:setKeyboardEnabled(true); key(7, false); o:setKeyboardEnabled(false) end},
    {"Layer:registerScriptAccelerateHandler", layer,
        function(o, fn) o:registerScriptAccelerateHandler(fn) end,
        function(o) o:setAccelerometerEnabled(true); accelerate(0, 0, 1, 1); o:setAccelerometerEnabled(false) end},
    {"EventListenerKeyboard:registerScriptHandler", function() return kt.EventListenerKeyboard:create() end,
        function(o, fn) o:registerScriptHandler(fn, 39) end,
        function(o)
            dispatcher:addEventListenerWithFixedPriority(o, 1)
            key(18, true)
            key(18, false)
            dispatcher:removeEventListener(o)
        end},
    {"EventListenerCustom:create", function() end,
        function(_, fn) dispatcher:addEventListenerWithFixedPriority(kt.EventListenerCustom:create("ping", fn), 1) end,
        function() dispatcher:dispatchCustomEvent("ping") end},
    {"ScriptHandlerMgr:registerScriptHandler", function() return kt.Node:create() end,
        function(o, fn) ScriptHandlerMgr:getInstance():registerScriptHandler(o, fn, 0) end, inScene},
    {"GLNode:registerScriptDrawHandler", function() return inScene(kt.GLNode:create()) end,
        function(o, fn) o:registerScriptDrawHandler(fn) end, function() step(1) end},
    {"RichTextInfo:create", function() end,
        function(_, fn) parser = RichTextInfo:create(fn, fn, fn) end,
        function() parser:parseString("<a>x</a>") end},
}

-- Every row runs; the names of those whose function was never called are reported together.
local silent = {}
for _, row in ipairs(rows) do
    local name, make, arm, fire = row[1], row[2], row[3], row[4]
    local object = make()
    local calls = 0
    local co = coroutine.create(function()
        arm(object, function() calls = calls + 1 end)
        coroutine.yield()
    end)
    local ok, err = coroutine.resume(co)
    check.truthy(ok, name .. ": armed in a coroutine " .. tostring(err))
    -- The coroutine finishes and is collected before anything fires.
    coroutine.resume(co)
    co = nil
    collectgarbage()
    if fire then
        fire(object)
    end
    waitFor(function() return calls > 0 end)
    if calls == 0 then
        silent[#silent + 1] = name
    end
end
check.eq(table.concat(silent, ", "), "", "functions set from a coroutine and never called")

-- The audio finish callback's function goes back once it has been called from a coroutine's
-- setting, and also when the sound stops before it finishes.
local start = registry.functionCount()
local finished = 0
local id = audio:play2d(tone, false)
coroutine.wrap(function() audio:setFinishCallback(id, function() finished = finished + 1 end) end)()
check.eq(registry.functionCount(), start + 1, "the finish function is held")
waitFor(function() return finished > 0 end)
check.eq(finished, 1, "finish: called once")
check.eq(registry.functionCount(), start, "finish: given back after its call")
local looping = audio:play2d(tone, true)
coroutine.wrap(function() audio:setFinishCallback(looping, function() end) end)()
check.eq(registry.functionCount(), start + 1, "the second finish function is held")
audio:stop(looping)
step(2)
collectgarbage()
check.eq(registry.functionCount(), start, "finish: given back when the sound stops")
audio["end"](audio)
