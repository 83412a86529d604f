-- One action or one listener handed to a second node (or to the same node twice) is refused with
-- an error, and the node that had it first goes on as before. Time moves only through the action
-- manager's update, never the wall clock.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local manager = director:getActionManager()
local dispatcher = director:getEventDispatcher()

local function run(steps)
    for _, dt in ipairs(steps) do
        manager:update(dt)
    end
end

-- ---- actions ----

local RUNNING = "the action is already running; clone() it to run it again"

-- Two nodes held only by the scene, and a full turn a second running on a.
local function actionFixture()
    local a, b = kt.Node:create(), kt.Node:create()
    scene:addChild(a)
    scene:addChild(b)
    step(1) -- the frame's pool lets go: removing b frees it
    local spin = kt.RepeatForever:create(kt.RotateBy:create(1, 360))
    a:runAction(spin)
    return a, b, spin
end

local sharedActions = {
    {"on a second node", function(a, b, spin) b:runAction(spin) end, "kt.Node:runAction: " .. RUNNING},
    {"twice on one node", function(a, b, spin) a:runAction(spin) end, "kt.Node:runAction: " .. RUNNING},
    {"through the manager for a second node", function(a, b, spin) manager:addAction(spin, b, false) end,
     "kt.ActionManager:addAction: " .. RUNNING},
}

for _, case in ipairs(sharedActions) do
    local name, mistake, expected = case[1], case[2], case[3]
    local a, b, spin = actionFixture()
    -- Everything is done before anything is checked: an action still aimed at b after b's
    -- removal would step a freed node, which the wrong turns alone would not show.
    local text = check.errorText(mistake, a, b, spin)
    run({0, 0.25})
    local turnA, turnB = a:getRotation(), b:getRotation()
    local onA, onB = a:getNumberOfRunningActions(), b:getNumberOfRunningActions()
    b:removeFromParent()
    run({0.25})
    check.eq(text, expected, name)
    check.near(turnA, 90, name .. ": the first node turns at its own speed")
    check.eq(turnB, 0, name .. ": the second node does not turn")
    check.eq(onB, 0, name .. ": nothing runs on the second node")
    check.truthy(onA >= 1, name .. ": the action still runs on the first node")
    check.near(a:getRotation(), 180, name .. ": and goes on once the second node is gone")
    a:removeFromParent()
end

-- An action that finished, or was stopped, or stopped with its node, may run again anywhere.
do
    local a, b = actionFixture()
    a:stopAllActions()
    local turn = kt.RotateBy:create(0.5, 90)
    a:runAction(turn)
    run({0, 0.5})
    check.near(a:getRotation(), 90, "the first run turned")
    check.eq(a:getNumberOfRunningActions(), 0, "and finished")
    b:runAction(turn)
    run({0, 0.5})
    check.near(b:getRotation(), 90, "a finished action runs again on another node")

    local spin = kt.RepeatForever:create(kt.RotateBy:create(1, 360))
    a:runAction(spin)
    a:stopAction(spin)
    b:runAction(spin)
    run({0, 0.25})
    check.near(b:getRotation(), 180, "a stopped action runs again")
    b:removeFromParent()
    a:runAction(spin)
    run({0, 0.25})
    check.near(a:getRotation(), 180, "so does one whose node left")
    a:removeFromParent()
end

-- ---- listeners ----

local REGISTERED = "the listener is already registered; clone() it to register it again"

local touchId = 0
local function tap()
    touchId = touchId + 1
    touch("began", {touchId}, 10, 10)
    touch("ended", {touchId}, 10, 10)
end

-- a in the scene with a listener that counts the taps it hears; b in no scene. After the frame
-- only the dispatcher holds the listener.
local function listenerFixture()
    local a, b = kt.Node:create(), kt.Node:create()
    scene:addChild(a)
    b:retain()
    local heard = {n = 0}
    local listener = kt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        heard.n = heard.n + 1
        return false
    end, 40)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, a)
    step(1)
    return a, b, listener, heard
end

local sharedListeners = {
    {"twice for one node", function(a, b, l) dispatcher:addEventListenerWithSceneGraphPriority(l, a) end,
     "kt.EventDispatcher:addEventListenerWithSceneGraphPriority: " .. REGISTERED},
    {"for a second node", function(a, b, l) dispatcher:addEventListenerWithSceneGraphPriority(l, b) end,
     "kt.EventDispatcher:addEventListenerWithSceneGraphPriority: " .. REGISTERED},
    {"again at a fixed priority", function(a, b, l) dispatcher:addEventListenerWithFixedPriority(l, 1) end,
     "kt.EventDispatcher:addEventListenerWithFixedPriority: " .. REGISTERED},
}

for _, case in ipairs(sharedListeners) do
    local name, mistake, expected = case[1], case[2], case[3]
    local a, b, listener, heard = listenerFixture()
    local text = check.errorText(mistake, a, b, listener)
    tap()
    local once = heard.n
    -- Taken out, then a leaves: an entry left behind for a would make a's leaving touch the
    -- freed listener.
    dispatcher:removeEventListener(listener)
    tap()
    a:removeFromParent()
    check.eq(text, expected, name)
    check.eq(once, 1, name .. ": each tap heard once")
    check.eq(heard.n, 1, name .. ": nothing heard once taken out")
    b:release()
end

-- A listener taken out may be registered again, for another node or at a fixed priority.
do
    local a, b, listener, heard = listenerFixture()
    scene:addChild(b)
    listener:retain()
    dispatcher:removeEventListener(listener)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, b)
    tap()
    check.eq(heard.n, 1, "registered again for another node")
    dispatcher:removeEventListener(listener)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    tap()
    check.eq(heard.n, 2, "registered again at a fixed priority")
    dispatcher:removeEventListener(listener)
    listener:release()
    a:removeFromParent()
    b:removeFromParent()
    b:release()
end
