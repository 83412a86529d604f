-- Every binding that keeps a Lua function for a widget, listener, armature, timeline, web view,
-- video player or audio id: registering, replacing, cloning (where the class clones) and
-- destroying leave the registry holding as many functions as before.
-- Not here: kts.CustomGUIReader keeps its two functions for the rest of the run on purpose (the
-- class registry and the layout reader call it at any time).
local check = require "support.check"
local registry = require "support.registry"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local picture = here .. "../fixtures/ui/solid-100x40.png"
local tree = here .. "../fixtures/nodetree/widgets.csb"
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
step(1)

local function method(name)
    return function(object, fn) object[name](object, fn) end
end
local function widgetClone(object) return object:clone() end
local function creator(class)
    return function() return class:create() end
end

-- {name, make, register(object, fn), clone (optional)}
local rows = {
    {"Widget:addTouchEventListener", creator(ktui.ImageView), method("addTouchEventListener"), widgetClone},
    {"Widget:addClickEventListener", creator(ktui.Button), method("addClickEventListener"), widgetClone},
    {"CheckBox:addEventListener", creator(ktui.CheckBox), method("addEventListener"), widgetClone},
    {"Slider:addEventListener", creator(ktui.Slider), method("addEventListener"), widgetClone},
    {"TextField:addEventListener", creator(ktui.TextField), method("addEventListener"), widgetClone},
    {"PageView:addEventListener", creator(ktui.PageView), method("addEventListener"), widgetClone},
    {"ScrollView:addEventListener", creator(ktui.ScrollView), method("addEventListener"), widgetClone},
    {"ListView:addEventListener", creator(ktui.ListView), method("addEventListener"), widgetClone},
    {"ListView:addScrollViewEventListener", creator(ktui.ListView), method("addScrollViewEventListener"), widgetClone},
    {"EditBox:registerScriptEditBoxHandler",
        function() return ktui.EditBox:create({width = 50, height = 30}, picture, 0) end,
        method("registerScriptEditBoxHandler"), widgetClone},
    {"EventListenerFocus:registerScriptHandler", creator(kt.EventListenerFocus), method("registerScriptHandler"),
        function(listener) return listener:clone() end},
    {"WebView:setOnShouldStartLoading", creator(ktexp.WebView), method("setOnShouldStartLoading"), widgetClone},
    {"WebView:setOnDidFinishLoading", creator(ktexp.WebView), method("setOnDidFinishLoading"), widgetClone},
    {"WebView:setOnDidFailLoading", creator(ktexp.WebView), method("setOnDidFailLoading"), widgetClone},
    {"VideoPlayer:addEventListener", creator(ktexp.VideoPlayer), method("addEventListener"), widgetClone},
    {"ArmatureAnimation:setMovementEventCallFunc", creator(kts.Armature),
        function(armature, fn) armature:getAnimation():setMovementEventCallFunc(fn) end},
    {"ArmatureAnimation:setFrameEventCallFunc", creator(kts.Armature),
        function(armature, fn) armature:getAnimation():setFrameEventCallFunc(fn) end},
    {"ActionTimeline:setFrameEventCallFunc", creator(kts.ActionTimeline), method("setFrameEventCallFunc"),
        function(timeline) return timeline:clone() end},
    -- A loaded tree holds its function with the root; loading again gives a second root and function.
    {"StudioLoader:createNode", function() return kt.StudioLoader:createNode(tree, function() end) end,
        function() end, widgetClone},
}

local function settle()
    step(2)
    collectgarbage()
    collectgarbage()
end

for _, row in ipairs(rows) do
    local name, make, register, clone = row[1], row[2], row[3], row[4]
    local start = registry.functionCount()
    local object = make()
    check.truthy(object, name .. ": made")
    object:retain()
    register(object, function() end)
    check.truthy(registry.functionCount() > start, name .. ": the function is held")
    register(object, function() end)
    local copy = clone and clone(object)
    if copy then
        copy:retain()
    end
    -- The object is touched in a scene for a frame, so whatever it schedules runs too.
    if object.getParent then
        scene:addChild(object)
        step(1)
        scene:removeChild(object)
    end
    object:release()
    if copy then
        copy:release()
    end
    object, copy = nil, nil
    settle()
    check.eq(registry.functionCount(), start, name .. ": all given back")
end

-- The audio finish callback: given back after its one call, when the id stops before finishing,
-- and at once for an id that is not playing.
local AudioEngine = ktexp.AudioEngine
check.truthy(AudioEngine:lazyInit(), "an audio device")
local tone = here .. "../fixtures/audio/sine_mono_16.wav"
local start = registry.functionCount()
AudioEngine:setFinishCallback(987654, function() end)
check.eq(registry.functionCount(), start, "setFinishCallback: an id not playing holds nothing")
local playing = AudioEngine:play2d(tone, true)
check.truthy(playing >= 0, "an audio id")
AudioEngine:setFinishCallback(playing, function() end)
check.truthy(registry.functionCount() > start, "setFinishCallback: the function is held")
AudioEngine:setFinishCallback(playing, function() end)
AudioEngine:stop(playing)
settle()
check.eq(registry.functionCount(), start, "setFinishCallback: replaced and stopped, all given back")
local finished = {}
local once = AudioEngine:play2d(tone, false)
AudioEngine:setFinishCallback(once, function(id) finished[#finished + 1] = id end)
for _ = 1, 600 do
    if #finished > 0 then
        break
    end
    step(1)
    pause(5)
end
check.eq(table.concat(finished, " "), tostring(once), "setFinishCallback: called once")
settle()
check.eq(registry.functionCount(), start, "setFinishCallback: given back after its call")
AudioEngine["end"](AudioEngine)

-- The armature file loads: given back once the manager has reported, also for a file that is not
-- there.
local manager = kts.ArmatureDataManager:getInstance()
local hero = here .. "../fixtures/armature/hero.ExportJson"
for _, file in ipairs({hero, here .. "no-such-armature.ExportJson"}) do
    start = registry.functionCount()
    local reports = 0
    manager:addArmatureFileInfoAsync(file, function() reports = reports + 1 end)
    for _ = 1, 600 do
        settle()
        if registry.functionCount() == start then
            break
        end
        pause(5)
    end
    check.eq(registry.functionCount(), start, "addArmatureFileInfoAsync " .. file .. ": given back")
end
manager:removeArmatureFileInfo(hero)
