-- Node handlers, positions and sizes through the hand-written kt.Node functions.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local start = registry.functionCount()

-- Node events arrive by name; replacing the handler gives the old id back.
local events = {}
local node = kt.Node:create()
node:registerScriptHandler(function(name) events[#events + 1] = "first " .. name end)
node:registerScriptHandler(function(name) events[#events + 1] = name end)
check.eq(registry.functionCount(), start + 1, "the replaced handler is given back")
scene:addChild(node)
scene:removeChild(node, true)
check.eq(table.concat(events, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "node events")
node:unregisterScriptHandler()
check.eq(registry.functionCount(), start, "unregister gives the id back")

-- Per-frame update with the time step, replaced by the next schedule and ended by unschedule.
local steps = 0
local updated = kt.Node:create()
scene:addChild(updated)
updated:scheduleUpdateWithPriorityLua(function(dt) steps = steps + 1; check.truthy(dt >= 0, "time step") end, 0)
step(2)
check.eq(steps, 2, "two frames, two updates")
updated:unscheduleUpdate()
step(2)
check.eq(steps, 2, "unscheduled")
check.eq(registry.functionCount(), start, "unschedule gives the update function back")
-- A priority that is not a number schedules nothing and keeps no function.
updated:scheduleUpdateWithPriorityLua(function() steps = steps + 1 end, "high")
step(1)
check.eq(steps, 2, "a bad priority schedules nothing")
check.eq(registry.functionCount(), start, "a bad priority keeps nothing")

-- getPosition gives two numbers and takes up to two ignored values.
local placed = kt.Node:create()
placed:setPosition(12.5, -3)
local x, y = placed:getPosition()
check.eq(x, 12.5, "x")
check.eq(y, -3, "y")
x, y = placed:getPosition(0, 0)
check.eq(y, -3, "ignored arguments")
check.fails(function() placed:getPosition(1, 2, 3) end,
    "kt.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n", "three values")

-- Sizes and anchors from two numbers or one table; chaining returns the node.
check.eq(placed:setContentSize(30, 40), placed, "returns the node")
check.eq(placed:getContentSize().height, 40, "two numbers")
placed:setContentSize({width = 7})
check.eq(placed:getContentSize().width, 7, "table width")
check.eq(placed:getContentSize().height, 0, "absent height reads 0")
check.eq(placed:setContentSize("wide", 2), nil, "a non-number changes nothing")
check.eq(placed:getContentSize().width, 7, "unchanged")
placed:setAnchorPoint(0.25, 0.75)
check.eq(placed:getAnchorPoint().x, 0.25, "anchor x")
placed:setAnchorPoint({x = 1, y = 0})
check.eq(placed:getAnchorPoint().y, 0, "anchor table")
check.fails(function() placed:setAnchorPoint() end,
    "kt.Node:setAnchorPoint has wrong number of arguments: 0, was expecting 1 \n", "no anchor")

-- An affine table, a 16-number matrix, or the count error for anything else.
check.eq(placed:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 0}), placed, "affine")
placed:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
check.fails(function() placed:setAdditionalTransform({1, 2, 3}) end,
    "kt.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n", "neither form")
check.eq(placed:setRotationQuat({x = 0, y = 0, z = 0, w = 1}), placed, "quaternion")
check.fails(function() placed:setRotationQuat(3) end, "kt.Node:setRotationQuat has wrong number", "no table")

-- enumerateChildren stops at the first true result and gives its function back.
local parent = kt.Node:create()
for i = 1, 4 do
    local child = kt.Node:create()
    child:setName("item" .. i)
    parent:addChild(child)
end
local seen = {}
check.eq(parent:enumerateChildren("item.*", function(child)
    seen[#seen + 1] = child:getName()
    return #seen == 2
end), parent, "returns the node")
check.eq(table.concat(seen, ","), "item1,item2", "stops at true")
check.eq(registry.functionCount(), start, "the enumeration's function is given back")
check.fails(function() parent:enumerateChildren("x") end,
    "^[^:]*:?%d*:? ?enumerateChildren has wrong number of arguments: 1, was expecting 2 \n", "bare name")

-- Self must be a live node of the class.
check.fails(function() kt.Node.getPosition(nil) end, "invalid 'self' in function 'tolua_kite_Node_getPosition'")
check.fails(function() kt.Node.registerScriptHandler(director:getScheduler(), print) end, "invalid 'self'")

-- Script timers: an entry id back, calls with the elapsed time, unschedule gives the function back.
local scheduler = director:getScheduler()
local ticks = 0
local entry = scheduler:scheduleScriptFunc(function(dt) ticks = ticks + 1 end, 0, false)
check.eq(type(entry), "number", "entry id")
step(3)
check.truthy(ticks >= 2, "ticks")
local before = ticks
scheduler:unscheduleScriptEntry(entry)
step(2)
check.eq(ticks, before, "unscheduled timer")
check.eq(registry.functionCount(), start, "the timer's function is given back")
