-- A net for what a game does from inside callbacks. Each seed builds ordinary scenes from a pool of
-- node and widget kinds and, from node events, updates, scheduled functions, action CallFuncs,
-- touch listeners and widget clicks, adds, removes, reparents, runs actions, draws and changes
-- scene; between frames it taps. The engine survives every seed, and at each frame's end every
-- node is among its parent's children, a node without a parent does not run, list items and pages
-- are where their container keeps them, and the scene asked for last (a frame ago or more) runs;
-- after the seed nothing of it is left.
--
-- KITE_NET_SEEDS picks other seeds ("17", "1-40" or "3,9,12"); KITE_NET_OPS the operations each
-- seed makes. Frames pass no time of their own: a scheduled function moves the actions on by a
-- fixed step, so a seed plays the same on any machine, however slow.
local stage = require "support.stage"

-- The seeds run by default.
local fixedSeeds = {}
for each = 1, 30 do
    fixedSeeds[each] = each
end
-- Seeds that once left nodes behind: a node whose paused action outlived its parent (39, 49), and
-- a rich text whose custom element held its own ancestor (95).
for _, each in ipairs({39, 49, 95}) do
    fixedSeeds[#fixedSeeds + 1] = each
end
local opsPerSeed = tonumber(os.getenv("KITE_NET_OPS")) or 300
-- A seed whose callbacks make few operations still ends.
local framesPerSeed = opsPerSeed * 2
local maxNodes = 60
local actionStep = 1 / 30

local function parseSeeds(text)
    if not text or text == "" then
        return fixedSeeds
    end
    local seeds = {}
    for part in text:gmatch("[^,%s]+") do
        local from, to = part:match("^(%d+)%-(%d+)$")
        if from then
            for seed = tonumber(from), tonumber(to) do
                seeds[#seeds + 1] = seed
            end
        else
            seeds[#seeds + 1] = assert(tonumber(part), "KITE_NET_SEEDS: not a seed: " .. part)
        end
    end
    return seeds
end

-- The minimal standard generator: exact in doubles, the same on every Lua.
local state = 1
local function reseed(seed)
    state = seed % 2147483646 + 1
    for _ = 1, 3 do
        state = state * 16807 % 2147483647
    end
end
local function random(n)
    state = state * 16807 % 2147483647
    return state % n + 1
end
local function chance(percent)
    return random(100) <= percent
end

local director = stage.start()
local dispatcher = director:getEventDispatcher()
local scheduler = director:getScheduler()
local actions = director:getActionManager()
local white = stage.fixtures .. "sprites/b.png"
local font = "DejaVu Sans"

local function alive(object)
    return object ~= nil and not tolua.isnull(object)
end

-- ---- the seed's world -------------------------------------------------------------------------

local seed, frame, opsLeft
local depth = 0
-- Every node and scene the seed made, in the order made (freed ones too), each node's kind, and
-- the nodes a rich text lays out.
local nodes, scenes, kindOf, inRichText
-- The scenes asked for by the last change, and the frame it was asked in; false for a pop. A
-- change asked for from inside another adds to the same list: either may be the one that runs.
local asked, askedAt
local asking = 0

local function fail(text)
    error(string.format("seed %d, frame %d: %s", seed, frame, text), 2)
end

local function isAncestor(node, of)
    local at = of
    while at do
        if at == node then
            return true
        end
        at = at:getParent()
    end
    return false
end

local function pickNode(accept)
    if #nodes == 0 then
        return nil
    end
    for _ = 1, 6 do
        local node = nodes[random(#nodes)]
        if alive(node) and (not accept or accept(node)) then
            return node
        end
    end
    return nil
end

local function ofKind(kind)
    return function(node) return kindOf[node] == kind end
end

-- The running scene, or the one a running transition brings in.
local function resolve(scene)
    if alive(scene) and tolua.type(scene):find("Transition", 1, true) then
        return scene:getInScene()
    end
    return scene
end

local operate

-- One operation, now and then, from a callback; near is the node whose callback it is.
local function maybe(near, percent)
    if opsLeft > 0 and depth < 3 and chance(percent) then
        operate(near)
    end
end

local function sized(widget, width, height)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = width, height = height})
    return widget
end

local function dot()
    local draw = kt.DrawNode:create()
    draw:drawDot({x = 0, y = 0}, 6, {r = 1, g = 1, b = 1, a = 1})
    return draw
end

-- {name, make, is a widget}
local kinds = {
    {"Node", function() return kt.Node:create() end},
    {"Sprite", function() return kt.Sprite:create(white) end},
    {"Label", function() return kt.Label:createWithSystemFont("net", font, 12) end},
    {"Layer", function() return kt.Layer:create() end},
    {"DrawNode", dot},
    {"ClippingNode", function() return kt.ClippingNode:create(dot()) end},
    {"ParallaxNode", function() return kt.ParallaxNode:create() end},
    {"RenderTexture", function() return kt.RenderTexture:create(16, 16) end},
    {"Layout", function() return sized(ktui.Layout:create(), 60, 40) end, true},
    {"ListView", function() return sized(ktui.ListView:create(), 80, 100) end, true},
    {"PageView", function() return sized(ktui.PageView:create(), 80, 60) end, true},
    {"ScrollView", function()
        local view = sized(ktui.ScrollView:create(), 80, 80)
        view:setInnerContainerSize({width = 80, height = 200})
        return view
    end, true},
    {"Button", function() return sized(ktui.Button:create(white, white, white), 40, 30) end, true},
    {"Text", function() return ktui.Text:create("net", font, 12) end, true},
    {"RichText", function() return sized(ktui.RichText:create(), 100, 40) end, true},
    {"ImageView", function() return ktui.ImageView:create(white) end, true},
}
local isWidget = {}
for _, kind in ipairs(kinds) do
    isWidget[kind[1]] = kind[3] or false
end

-- Gives node the callbacks a game would: its events, and now and then an update, a touch
-- listener, a widget's click or a container's event.
local function arm(node)
    node:registerScriptHandler(function() maybe(node, 12) end)
    if chance(25) then
        node:scheduleUpdateWithPriorityLua(function() maybe(node, 3) end, 0)
    end
    if chance(20) then
        local listener = kt.EventListenerTouchOneByOne:create()
        listener:registerScriptHandler(function()
            maybe(node, 30)
            return true
        end, 40)
        listener:registerScriptHandler(function() maybe(node, 30) end, 42)
        dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
    end
    local kind = kindOf[node]
    if isWidget[kind] and chance(60) then
        node:setTouchEnabled(true)
        node:addClickEventListener(function() maybe(node, 50) end)
    end
    if kind == "ListView" or kind == "PageView" then
        node:addEventListener(function() maybe(node, 40) end)
    end
end

local function make()
    local kind = kinds[random(#kinds)]
    local node = kind[2]()
    kindOf[node] = kind[1]
    nodes[#nodes + 1] = node
    arm(node)
    return node
end

local function liveNodes()
    local count = 0
    for _, node in ipairs(nodes) do
        if alive(node) then
            count = count + 1
        end
    end
    return count
end

-- Whether node is in the tree of a node that a rich text will add when it lays itself out: what
-- goes there may end up above the text, which would then add its own ancestor.
local function underPendingText(node)
    while node do
        if inRichText[node] and not node:getParent() then
            return true
        end
        node = node:getParent()
    end
    return false
end

-- Puts child in parent the way parent's kind takes children; a child that has a parent, or is
-- above parent, stays where it is, and so does one that would go under a rich text's pending node.
local function place(parent, child)
    if not alive(parent) or not alive(child) or child:getParent() or isAncestor(child, parent)
        or underPendingText(parent) then
        return
    end
    child:setPosition(random(320) - 1, random(240) - 1)
    local kind = kindOf[parent]
    if kind == "ListView" and isWidget[kindOf[child]] then
        if chance(50) then
            parent:pushBackCustomItem(child)
        else
            parent:insertCustomItem(child, random(#parent:getItems() + 1) - 1)
        end
    elseif kind == "PageView" and kindOf[child] == "Layout" then
        parent:addPage(child)
    elseif kind == "ParallaxNode" then
        if chance(50) then
            parent:addChild(child, random(3) - 1, {x = 0.5, y = 0.5}, {x = random(20), y = random(20)})
        else
            -- The plain forms are refused on a parallax node; the child stays out, the draw is kept.
            random(3)
        end
    elseif kind == "RichText" and chance(50) then
        -- The rich text adds it when it lays itself out, in its visit; it is the text's from now on.
        inRichText[child] = true
        parent:pushBackElement(ktui.RichElementCustomNode:create(1, {r = 255, g = 255, b = 255}, 255, child))
    else
        parent:addChild(child, random(3) - 1)
    end
end

local function runningScene()
    return resolve(director:getRunningScene())
end

-- A parent for a node: near, a node of the seed, or the running scene.
local function container(near)
    local pick = random(4)
    if pick == 1 and alive(near) then
        return near
    end
    if pick <= 3 then
        local node = pickNode()
        if node then
            return node
        end
    end
    return runningScene()
end

-- The node an operation works on: often near itself or its parent, as a game's callbacks do; never
-- a scene.
local function subject(near)
    if alive(near) and kindOf[near] and chance(50) then
        local parent = near:getParent()
        if chance(25) and parent and kindOf[parent] then
            return parent
        end
        return near
    end
    return pickNode()
end

-- ---- operations -------------------------------------------------------------------------------

local function add(near)
    local child = make()
    place(container(near), child)
end

local function remove(near)
    local node = subject(near)
    if not node then
        return
    end
    local parent = node:getParent()
    local how = random(6)
    if how == 1 or not parent then
        node:removeFromParent()
    elseif how == 2 then
        parent:removeChild(node, true)
    elseif how == 3 then
        parent:removeAllChildren()
    elseif how == 4 then
        node:removeAllChildren()
    else
        -- What a list or a page view removes of its own.
        local list = pickNode(ofKind("ListView"))
        if list and #list:getItems() > 0 then
            local which = random(3)
            if which == 1 then
                list:removeItem(random(#list:getItems()) - 1)
            elseif which == 2 then
                list:removeLastItem()
            else
                list:removeAllItems()
            end
        end
        local pages = pickNode(ofKind("PageView"))
        if pages and #pages:getPages() > 0 then
            local which = random(3)
            if which == 1 then
                pages:removePage(pages:getPages()[random(#pages:getPages())])
            elseif which == 2 then
                pages:removePageAtIndex(random(#pages:getPages()) - 1)
            else
                pages:removeAllPages()
            end
        end
    end
end

-- Moves a node to another parent as games do: held, taken out without cleanup, added again.
local function reparent(near)
    local node = subject(near)
    local parent = container(nil)
    if not node or not alive(parent) or inRichText[node] or isAncestor(node, parent) then
        return
    end
    node:retain()
    node:removeFromParent(false)
    place(parent, node)
    if alive(node) and not node:getParent() then
        node:cleanup()
    end
    node:release()
end

local function act(near)
    local node = subject(near)
    if not node or not node:isRunning() then
        return
    end
    local how = random(6)
    local call = kt.CallFunc:create(function() maybe(node, 60) end)
    if how == 1 then
        node:runAction(kt.Sequence:create(kt.DelayTime:create((random(4) - 1) * actionStep), call))
    elseif how == 2 then
        local again = kt.CallFunc:create(function() maybe(node, 15) end)
        node:runAction(kt.RepeatForever:create(kt.Sequence:create(kt.DelayTime:create(random(6) * actionStep), again)))
    elseif how == 3 then
        node:runAction(kt.MoveBy:create(random(6) * actionStep, {x = random(21) - 11, y = random(21) - 11}))
    elseif how == 4 then
        node:runAction(kt.Sequence:create(kt.FadeOut:create(random(3) * actionStep), kt.RemoveSelf:create()))
    elseif how == 5 then
        node:runAction(kt.Sequence:create(kt.RotateBy:create(random(3) * actionStep, 90), call))
    else
        node:stopAllActions()
    end
end

local function draw(near)
    local how = random(3)
    if how == 1 then
        local target = pickNode(ofKind("RenderTexture"))
        if target then
            target:beginWithClear(random(10) / 10, 0, 0, 1)
            local model = chance(50) and subject(near)
            if model and model ~= target and not isAncestor(model, target) then
                model:visit()
            end
            if alive(target) then
                target["end"](target)
                if chance(50) and alive(target) then
                    target:removeFromParent()
                end
            end
        end
    else
        local rich = pickNode(ofKind("RichText"))
        if rich then
            rich:pushBackElement(ktui.RichElementText:create(2, {r = 255, g = 255, b = 0}, 255, "word ", font, 12))
            if how == 3 and alive(rich) then
                rich:formatText()
            end
        end
    end
end

-- A new scene with a few nodes of its own, that changes things from its own events too.
local function newScene()
    local scene = kt.Scene:create()
    scenes[#scenes + 1] = scene
    scene:registerScriptHandler(function() maybe(scene, 20) end)
    for _ = 1, random(4) do
        place(scene, make())
    end
    return scene
end

local transitions = {"TransitionFade", "TransitionMoveInL", "TransitionSlideInL", "TransitionCrossFade"}

local function ask(scene, change)
    asking = asking + 1
    if asking == 1 then
        asked = {}
    end
    asked[#asked + 1] = scene or false
    change()
    asking = asking - 1
    askedAt = frame
end

local function changeScene()
    local how = random(10)
    if how <= 2 and director:getSceneStackSize() > 1 then
        ask(nil, function() director:popScene() end)
        return
    end
    local scene = newScene()
    local shown = scene
    if chance(50) then
        shown = kt[transitions[random(#transitions)]]:create((random(4) - 1) * 3 * actionStep, scene)
    end
    if how <= 4 and director:getSceneStackSize() < 4 then
        ask(scene, function() director:pushScene(shown) end)
    else
        ask(scene, function() director:replaceScene(shown) end)
    end
end

operate = function(near)
    opsLeft = opsLeft - 1
    depth = depth + 1
    local what = random(100)
    if what <= 30 then
        if liveNodes() < maxNodes then
            add(near)
        else
            remove(near)
        end
    elseif what <= 50 then
        remove(near)
    elseif what <= 62 then
        reparent(near)
    elseif what <= 76 then
        act(near)
    elseif what <= 88 then
        draw(near)
    else
        changeScene()
    end
    depth = depth - 1
end

-- ---- what holds at a frame's end --------------------------------------------------------------

local function listed(list, object)
    for _, entry in ipairs(list) do
        if entry == object then
            return true
        end
    end
    return false
end

local function checkFrame()
    for _, node in ipairs(nodes) do
        if alive(node) then
            local parent = node:getParent()
            if parent and not listed(parent:getChildren(), node) then
                fail(kindOf[node] .. " is not among its parent's children")
            end
            if not parent and node:isRunning() then
                fail(kindOf[node] .. " runs without a parent")
            end
            local kind = kindOf[node]
            if kind == "ListView" then
                local inner = node:getInnerContainer()
                for _, item in ipairs(node:getItems()) do
                    if item:getParent() ~= inner then
                        fail("a list item is not in its list")
                    end
                end
            elseif kind == "PageView" then
                for _, page in ipairs(node:getPages()) do
                    if page:getParent() ~= node then
                        fail("a page is not in its page view")
                    end
                end
            end
        end
    end
    local running = runningScene()
    if not alive(running) then
        fail("no scene runs")
    end
    -- A change asked for after the frame took its scene is taken at the next frame.
    if asked and askedAt <= frame - 2 and not listed(asked, false) and not listed(asked, running) then
        fail("the running scene is not the one asked for last")
    end
end

-- ---- the seeds --------------------------------------------------------------------------------

-- Time passes only through this clock.
scheduler:setTimeScale(0)

local function runSeed()
    reseed(seed)
    frame, opsLeft = 0, opsPerSeed
    nodes, scenes = {}, {}
    kindOf, inRichText = setmetatable({}, {__mode = "k"}), setmetatable({}, {__mode = "k"})
    asked = nil
    local first = newScene()
    ask(first, function() director:replaceScene(first) end)
    local clock = scheduler:scheduleScriptFunc(function()
        actions:update(actionStep)
        maybe(nil, 20)
    end, 0, false)
    while opsLeft > 0 and frame < framesPerSeed do
        operate(nil)
        if chance(40) then
            stage.tap(random(320) - 1, random(240) - 1, chance(30) and random(40) or nil)
        end
        step(1)
        frame = frame + 1
        checkFrame()
        if frame % 16 == 0 then
            local kept = {}
            for _, node in ipairs(nodes) do
                if alive(node) then
                    kept[#kept + 1] = node
                end
            end
            nodes = kept
        end
    end
    -- The seed ends: its scenes leave, and nothing of them is left after a few frames.
    opsLeft = 0
    scheduler:unscheduleScriptEntry(clock)
    for _ = 1, 30 do
        step(1)
        actions:update(actionStep)
    end
    director:popToRootScene()
    director:replaceScene(kt.Scene:create())
    stage.settle()
    step(2)
    for _, node in ipairs(nodes) do
        if alive(node) then
            fail("a " .. kindOf[node] .. " outlived its seed")
        end
    end
    for _, scene in ipairs(scenes) do
        if alive(scene) then
            fail("a scene outlived its seed")
        end
    end
end

for _, each in ipairs(parseSeeds(os.getenv("KITE_NET_SEEDS"))) do
    seed = each
    runSeed()
end
scheduler:setTimeScale(1)
