-- What a script sees of an engine object that goes away: node events up to cleanup, then
-- tolua.isnull and a clear error instead of a crash.
local check = require "support.check"

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

local node = kt.Node:create()
local events = {}
node:registerScriptHandler(function(event) events[#events + 1] = event end)
scene:addChild(node)
step(1)
check.eq(table.concat(events, ","), "enter,enterTransitionFinish", "events on entering a running scene")
check.eq(tolua.isnull(node), false, "a live node")

-- Removed with cleanup and held by nothing: the node dies at the end of the frame.
node:removeFromParent(true)
check.eq(table.concat(events, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
         "events on removal with cleanup")
step(1)
check.eq(tolua.isnull(node), true, "the dead node's userdata is emptied")
check.fails(function() node:getPosition() end, "invalid 'self'", "a call on the dead node")

-- A retained node outlives its removal and keeps working.
local kept = kt.Node:create()
scene:addChild(kept)
kept:retain()
kept:removeFromParent(false)
step(1)
check.eq(tolua.isnull(kept), false, "a retained node lives on")
kept:setPosition(3, 4)
check.eq(kept:getPositionX(), 3, "and can still be used")
kept:release()
step(1)
check.eq(tolua.isnull(kept), true, "released at last")

-- An object created and never attached dies when the frame's pool drains.
local loose = kt.Sprite:create()
step(1)
check.eq(tolua.isnull(loose), true, "an unattached autoreleased object")

-- One node handler at a time: a second registration replaces the first, and unregistering stops
-- the events.
local other = kt.Node:create()
local first, second = {}, {}
other:registerScriptHandler(function(event) first[#first + 1] = event end)
other:registerScriptHandler(function(event) second[#second + 1] = event end)
scene:addChild(other)
step(1)
check.eq(#first, 0, "the replaced handler hears nothing")
check.eq(second[1], "enter", "the second handler hears the enter")
other:unregisterScriptHandler()
other:removeFromParent(true)
check.eq(#second, 2, "no events after unregistering")
step(1)
check.fails(function() other:registerScriptHandler(function() end) end, "invalid 'self'",
            "registering on a dead node")
