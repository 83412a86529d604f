-- Listeners taken out and registered again while an event is delivered, clones of listeners made
-- in Lua, and custom events that bear the name an engine listener is filed under.
local check = require "support.check"
local registry = require "support.registry"
local stage = require "support.stage"

local director, scene = stage.start()
local dispatcher = director:getEventDispatcher()

local touchId = 0
local function tap()
    touchId = touchId + 1
    touch("began", {touchId}, 10, 10)
    touch("ended", {touchId}, 10, 10)
end

local function press()
    key(18, true)
    key(18, false)
end

-- ---- one registration, one call ----

local function sceneGraph(listener, node)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
end

local function fixed(listener)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
end

-- A node the test holds, not yet placed, and two parents in the scene to place it in.
local function nodeFixture(held)
    local home, away = kt.Node:create(), kt.Node:create()
    scene:addChild(home)
    scene:addChild(away)
    local node = kt.Node:create()
    node:retain()
    held[#held + 1] = {node = node, home = home, away = away}
    return node, home, away
end

-- A touch listener the test holds that claims every touch and counts the taps it hears.
local function tapCounter(held, onBegan, onEnded)
    local heard = {n = 0}
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:retain()
    held[#held + 1] = {listener = listener}
    listener:registerScriptHandler(function()
        heard.n = heard.n + 1
        if onBegan then
            onBegan(heard.n)
        end
        return true
    end, 40)
    listener:registerScriptHandler(function()
        if onEnded then
            onEnded(heard.n)
        end
    end, 42)
    return listener, heard
end

-- Registers the listener when its node enters the scene and takes it out when the node leaves.
local function followsNode(node, listener, register)
    node:registerScriptHandler(function(event)
        if event == "enter" then
            register(listener, node)
        elseif event == "exit" then
            dispatcher:removeEventListener(listener)
        end
    end)
end

-- How many times each of three later events is heard.
local function perEvent(fire, heard)
    local counts = {}
    for i = 1, 3 do
        local before = heard.n
        fire()
        counts[i] = heard.n - before
    end
    return table.concat(counts, ",")
end

local heardOnce = {
    {"its own handler takes it out and registers it again", function(register, held)
        local node, home = nodeFixture(held)
        home:addChild(node)
        local listener, heard
        listener, heard = tapCounter(held, function(n)
            if n == 1 then
                dispatcher:removeEventListener(listener)
                register(listener, node)
            end
        end)
        register(listener, node)
        tap()
        return perEvent(tap, heard)
    end, "1,1,1"},
    -- Taken out for good: nothing more is heard, and a later registration is heard once.
    {"its own handler takes it out, registers it again and takes it out", function(register, held)
        local node, home = nodeFixture(held)
        home:addChild(node)
        local listener, heard
        listener, heard = tapCounter(held, function(n)
            if n == 1 then
                dispatcher:removeEventListener(listener)
                register(listener, node)
                dispatcher:removeEventListener(listener)
            end
        end)
        register(listener, node)
        tap()
        local gone = perEvent(tap, heard)
        register(listener, node)
        return gone .. " then " .. perEvent(tap, heard)
    end, "0,0,0 then 1,1,1"},
    {"registered on enter, taken out on exit, its node moved by its own tap", function(register, held)
        local node, home, away = nodeFixture(held)
        local listener, heard = tapCounter(held, nil, function(n)
            if n == 1 then
                node:removeFromParent()
                away:addChild(node)
            end
        end)
        followsNode(node, listener, register)
        home:addChild(node)
        tap()
        return perEvent(tap, heard)
    end, "1,1,1"},
    -- The key listener's list is not the one being delivered.
    {"a key listener registered on enter, taken out on exit, its node moved by a tap", function(register, held)
        local node, home, away = nodeFixture(held)
        local mover = tapCounter(held, nil, function(n)
            if n == 1 then
                node:removeFromParent()
                away:addChild(node)
            end
        end)
        dispatcher:addEventListenerWithFixedPriority(mover, -1)
        local heard = {n = 0}
        local keys = kt.EventListenerKeyboard:create()
        keys:retain()
        held[#held + 1] = {listener = keys}
        keys:registerScriptHandler(function() heard.n = heard.n + 1 end, 39)
        followsNode(node, keys, register)
        home:addChild(node)
        tap()
        return perEvent(press, heard)
    end, "1,1,1"},
}

for _, case in ipairs(heardOnce) do
    for _, mode in ipairs({{"scene graph", sceneGraph}, {"fixed priority", fixed}}) do
        local name = mode[1] .. ": " .. case[1]
        local held = {}
        local counts = case[2](mode[2], held)
        check.eq(counts, case[3], name)
        for _, h in ipairs(held) do
            if h.node then
                h.node:unregisterScriptHandler()
                h.node:removeFromParent()
                h.node:release()
                h.home:removeFromParent()
                h.away:removeFromParent()
            else
                dispatcher:removeEventListener(h.listener)
                h.listener:release()
            end
        end
        stage.settle()
    end
end

-- ---- clones of listeners made in Lua ----

local cloneKinds = {
    {"kt.EventListenerCustom", 37, function(f) return kt.EventListenerCustom:create("clone_probe", f) end,
        function() dispatcher:dispatchCustomEvent("clone_probe") end},
    {"kt.EventListenerAcceleration", 36, function(f) return kt.EventListenerAcceleration:create(f) end,
        function() accelerate(0.1, 0.2, 0.3, 1) end},
}

for _, kind in ipairs(cloneKinds) do
    local name, handlerType, make, fire = kind[1], kind[2], kind[3], kind[4]
    -- A function bound to the clone is the clone's alone: one event, each handler once.
    local calls = {}
    local original = make(function() calls[#calls + 1] = "original" end)
    local copy = original:clone()
    check.eq(tolua.type(copy), name, name .. ": the clone's class")
    ScriptHandlerMgr:getInstance():registerScriptHandler(copy, function() calls[#calls + 1] = "clone" end,
        handlerType)
    dispatcher:addEventListenerWithFixedPriority(original, 1)
    dispatcher:addEventListenerWithFixedPriority(copy, 2)
    fire()
    check.eq(table.concat(calls, ","), "original,clone", name .. ": each listener its own handler")
    dispatcher:removeEventListener(original)
    dispatcher:removeEventListener(copy)
    stage.settle()

    -- The function copied at the clone outlives the original.
    calls = {}
    local start = registry.functionCount()
    local first = make(function() calls[#calls + 1] = "copied" end)
    local second = first:clone()
    check.eq(registry.functionCount(), start + 2, name .. ": the clone holds a function of its own")
    dispatcher:addEventListenerWithFixedPriority(second, 1)
    first = nil
    stage.settle()
    check.eq(registry.functionCount(), start + 1, name .. ": the original is gone with its function")
    fire()
    fire()
    check.eq(table.concat(calls, ","), "copied,copied", name .. ": the clone hears after the original is gone")
    dispatcher:removeEventListener(second)
    stage.settle()
    check.eq(registry.functionCount(), start, name .. ": and its function goes with it")
end

-- ---- custom events under an engine listener's name ----

-- Each listener a script makes for engine events, with every handler counting, and the name its
-- events are filed under: a custom event of that name is heard by none of them.
local heardByEngineListeners = 0
local function counting()
    heardByEngineListeners = heardByEngineListeners + 1
    return true
end

local function withHandlers(listener, types)
    for _, t in ipairs(types) do
        listener:registerScriptHandler(counting, t)
    end
    return listener
end

local focus = kt.EventListenerFocus:create()
focus:registerScriptHandler(counting)
local posing = {
    {"__kt_acceleration", kt.EventListenerAcceleration:create(counting)},
    {"__kt_keyboard", withHandlers(kt.EventListenerKeyboard:create(), {39, 38})},
    {"__kt_mouse", withHandlers(kt.EventListenerMouse:create(), {48, 49, 50, 51})},
    {"__kt_touch_one_by_one", withHandlers(kt.EventListenerTouchOneByOne:create(), {40, 41, 42, 43})},
    {"__kt_touch_all_at_once", withHandlers(kt.EventListenerTouchAllAtOnce:create(), {44, 45, 46, 47})},
    {"__kt_focus_event", focus},
}

for _, case in ipairs(posing) do
    dispatcher:addEventListenerWithFixedPriority(case[2], 1)
    heardByEngineListeners = 0
    dispatcher:dispatchCustomEvent(case[1])
    check.eq(heardByEngineListeners, 0, "a custom event named " .. case[1])
    dispatcher:removeEventListener(case[2])
end

-- Each still hears its own kind of event.
local acceleration = posing[1][2]
dispatcher:addEventListenerWithFixedPriority(acceleration, 1)
heardByEngineListeners = 0
accelerate(0.1, 0.2, 0.3, 1)
check.eq(heardByEngineListeners, 1, "an acceleration still reaches its listener")
dispatcher:removeEventListener(acceleration)

-- ---- a priority set in the dispatch that registers the listener again ----

-- Markers at fixed priorities 3 and 30 place the probe listener in the order heard. The probe is
-- registered at 1; on the first event, the marker at 3 does the case's work (the probe takes itself
-- out first when it is registered). The node a case uses is let go after the second event, and a
-- listener that still heard would read it freed.
local priorityOrders = {
    {"registered again on a node, then given a priority", function(probe, node)
        dispatcher:addEventListenerWithSceneGraphPriority(probe, node)
        dispatcher:setPriority(probe, 20)
    end, "probe on its node,A,B", "A,B"},
    {"registered again at 5, then given priority 0", function(probe)
        dispatcher:addEventListenerWithFixedPriority(probe, 5)
        dispatcher:setPriority(probe, 0)
    end, "probe,A,B", "probe,A,B"},
    {"first registered in the dispatch at 5, then given 40", function(probe)
        dispatcher:addEventListenerWithFixedPriority(probe, 5)
        dispatcher:setPriority(probe, 40)
    end, "A,B,probe", "A,B,probe"},
}

for _, case in ipairs(priorityOrders) do
    local name, work, afterwards, nodeGone = case[1], case[2], case[3], case[4]
    local order = {}
    local node = kt.Node:create()
    scene:addChild(node)
    local probe = kt.EventListenerCustom:create("priority_probe", function(event)
        local target = event:getCurrentTarget()
        order[#order + 1] = target and (target:getParent() and "probe on its node" or "probe on a loose node")
            or "probe"
    end)
    probe:retain()
    local first = true
    local a = kt.EventListenerCustom:create("priority_probe", function()
        order[#order + 1] = "A"
        if first then
            first = false
            if probe:isRegistered() then
                dispatcher:removeEventListener(probe)
            end
            work(probe, node)
        end
    end)
    local b = kt.EventListenerCustom:create("priority_probe", function() order[#order + 1] = "B" end)
    dispatcher:addEventListenerWithFixedPriority(a, 3)
    dispatcher:addEventListenerWithFixedPriority(b, 30)
    if not name:find("^first") then
        dispatcher:addEventListenerWithFixedPriority(probe, 1)
    end
    dispatcher:dispatchCustomEvent("priority_probe")
    order = {}
    dispatcher:dispatchCustomEvent("priority_probe")
    check.eq(table.concat(order, ","), afterwards, name .. ": the next event")
    node:removeFromParent()
    node = nil
    stage.settle()
    order = {}
    dispatcher:dispatchCustomEvent("priority_probe")
    check.eq(table.concat(order, ","), nodeGone, name .. ": once the node is gone")
    dispatcher:removeEventListener(probe)
    dispatcher:removeEventListener(a)
    dispatcher:removeEventListener(b)
    probe:release()
    stage.settle()
end
