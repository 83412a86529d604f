-- Numbers a game computes reaching the engine: a time already past ("deadline - now" when late), NaN
-- from a division by zero, infinities. Each gets its plain meaning or a clear error, and nothing is left
-- poisoned. Time passes only through explicit scheduler steps.
local check = require "support.check"
local stage = require "support.stage"

local director = kt.Director:getInstance()
local scheduler = director:getScheduler()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
scheduler:setTimeScale(1)

local nan, inf = 0 / 0, 1 / 0

local function frames(count, dt)
    for _ = 1, count do
        scheduler:update(dt or 0.1)
    end
end

local fresh = stage.freshNode

-- ---- a duration below zero acts as zero: the action ends at its end state, what follows runs ----

local called
local function mark()
    called = true
end
local negative = {
    {"MoveTo", function() return kt.MoveTo:create(-1, {x = 30, y = 40}) end,
        function(n) return n:getPositionX() == 30 and n:getPositionY() == 40 end},
    {"MoveBy", function() return kt.MoveBy:create(-0.5, {x = 5, y = -5}) end,
        function(n) return n:getPositionX() == 5 and n:getPositionY() == -5 end},
    {"FadeTo", function() return kt.FadeTo:create(-1, 10) end, function(n) return n:getOpacity() == 10 end},
    {"RotateBy", function() return kt.RotateBy:create(-2, 90) end, function(n) return n:getRotation() == 90 end},
    {"ScaleTo", function() return kt.ScaleTo:create(-1, 3) end, function(n) return n:getScale() == 3 end},
    {"DelayTime then CallFunc", function() return kt.Sequence:create(kt.DelayTime:create(-0.1), kt.CallFunc:create(mark)) end,
        function() return called end},
    {"MoveTo then CallFunc", function()
        return kt.Sequence:create(kt.MoveTo:create(-1, {x = 7, y = 0}), kt.CallFunc:create(mark))
    end, function(n) return called and n:getPositionX() == 7 end},
    {"Repeat of a MoveBy", function() return kt.Repeat:create(kt.MoveBy:create(-1, {x = 1, y = 0}), 3) end,
        function(n) return n:getPositionX() == 3 end},
    {"EaseIn of a MoveTo", function() return kt.EaseIn:create(kt.MoveTo:create(-3, {x = 9, y = 9}), 2) end,
        function(n) return n:getPositionX() == 9 and n:getPositionY() == 9 end},
}
for _, case in ipairs(negative) do
    called = false
    local node = fresh()
    node:runAction(case[2]())
    -- The first step starts the action's clock, the next one reaches the end.
    frames(2)
    check.truthy(case[3](node), case[1] .. " with a negative duration ends at its end state")
    check.eq(node:getNumberOfRunningActions(), 0, case[1] .. " is done")
    node:removeFromParent()
end

-- ---- a duration set to zero or below ends the action at its end state, as at create ----

for _, duration in ipairs({0, -1}) do
    local node = fresh()
    local move = kt.MoveBy:create(1, {x = 100, y = 0})
    node:runAction(move)
    move:setDuration(duration)
    frames(2)
    check.eq(node:getPositionX(), 100, "setDuration(" .. duration .. ") on a started MoveBy ends it at its end")
    check.eq(node:getNumberOfRunningActions(), 0, "setDuration(" .. duration .. "): the move is done")
    node:removeFromParent()
end

-- ---- an infinite duration waits for ever, alone or in a composite; what comes before it takes its
-- time, what comes after it never runs ----

local calls
local function count()
    calls = calls + 1
end
-- {name, make(node), {x after each of 6 quarter-second frames}, calls of count}. The first frame
-- starts the clocks.
local endless = {
    {"DelayTime", function() return kt.DelayTime:create(inf) end, {0, 0, 0, 0, 0, 0}, 0},
    {"DelayTime then CallFunc", function()
        return kt.Sequence:create(kt.DelayTime:create(inf), kt.CallFunc:create(count))
    end, {0, 0, 0, 0, 0, 0}, 0},
    {"MoveBy, DelayTime, then CallFunc", function()
        return kt.Sequence:create(kt.MoveBy:create(1, {x = 100, y = 0}), kt.DelayTime:create(inf),
                                  kt.CallFunc:create(count))
    end, {0, 25, 50, 75, 100, 100}, 0},
    {"DelayTime, CallFunc, then DelayTime", function()
        return kt.Sequence:create(kt.DelayTime:create(0.5), kt.CallFunc:create(count), kt.DelayTime:create(inf))
    end, {0, 0, 0, 0, 0, 0}, 1},
    -- The MoveBy ends 0.15 s into the fourth frame: the Spawn's MoveBy takes the rest of it.
    {"MoveBy, then a Spawn of a MoveBy and a DelayTime", function()
        return kt.Sequence:create(kt.MoveBy:create(0.6, {x = 60, y = 0}),
                                  kt.Spawn:create(kt.MoveBy:create(1, {x = 100, y = 0}), kt.DelayTime:create(inf)))
    end, {0, 25, 50, 75, 100, 125}, 0},
    {"Spawn of a MoveBy and a DelayTime", function()
        return kt.Spawn:create(kt.MoveBy:create(1, {x = 100, y = 0}), kt.DelayTime:create(inf))
    end, {0, 25, 50, 75, 100, 100}, 0},
    {"Spawn of two endless sequences", function()
        return kt.Spawn:create(kt.Sequence:create(kt.DelayTime:create(inf), kt.CallFunc:create(count)),
                               kt.Sequence:create(kt.DelayTime:create(inf), kt.CallFunc:create(count)))
    end, {0, 0, 0, 0, 0, 0}, 0},
    {"Repeat of DelayTime then CallFunc", function()
        return kt.Repeat:create(kt.Sequence:create(kt.DelayTime:create(inf), kt.CallFunc:create(count)), 3)
    end, {0, 0, 0, 0, 0, 0}, 0},
    {"Repeat of MoveBy then DelayTime", function()
        return kt.Repeat:create(kt.Sequence:create(kt.MoveBy:create(1, {x = 100, y = 0}), kt.DelayTime:create(inf)), 2)
    end, {0, 25, 50, 75, 100, 100}, 0},
    {"RepeatForever of DelayTime then CallFunc", function()
        return kt.RepeatForever:create(kt.Sequence:create(kt.DelayTime:create(inf), kt.CallFunc:create(count)))
    end, {0, 0, 0, 0, 0, 0}, 0},
    {"TargetedAction of MoveBy then DelayTime", function(node)
        return kt.TargetedAction:create(node, kt.Sequence:create(kt.MoveBy:create(1, {x = 100, y = 0}),
                                                                 kt.DelayTime:create(inf), kt.CallFunc:create(count)))
    end, {0, 25, 50, 75, 100, 100}, 0},
    {"Speed of DelayTime then CallFunc", function()
        return kt.Speed:create(kt.Sequence:create(kt.DelayTime:create(inf), kt.CallFunc:create(count)), 2)
    end, {0, 0, 0, 0, 0, 0}, 0},
}
for _, case in ipairs(endless) do
    calls = 0
    local node = fresh()
    node:runAction(case[2](node))
    for i, x in ipairs(case[3]) do
        frames(1, 0.25)
        check.near(node:getPositionX(), x, case[1] .. ": x after frame " .. i, 1e-3)
    end
    check.eq(calls, case[4], case[1] .. ": the calls made")
    check.eq(node:getNumberOfRunningActions(), 1, case[1] .. ": still running")
    node:removeFromParent()
end
-- Repeated no times, even an endless action lasts nothing.
local never = kt.Repeat:create(kt.DelayTime:create(inf), 0)
check.truthy(never and never:getDuration() < 1e-6, "Repeat of an endless action no times lasts nothing")

-- ---- NaN and infinite times are refused, and the old value stays ----

local other = kt.Scene:create()
local moving = fresh()
local lasting = kt.MoveBy:create(1, {x = 10, y = 0})
local fast = kt.Speed:create(kt.MoveBy:create(1, {x = 0, y = 10}), 1)
local collected = setmetatable({}, {__mode = "k"})
local refusedTimer = function() end
collected[refusedTimer] = true
check.errorTexts({
    {function() kt.MoveTo:create(nan, {x = 1, y = 1}) end, "kt.MoveTo:create: the duration is not a number"},
    {function() kt.DelayTime:create(nan) end, "kt.DelayTime:create: the duration is not a number"},
    {function() kt.FadeTo:create(nan, 10) end, "kt.FadeTo:create: the duration is not a number"},
    {function() kt.CatmullRomTo:create(nan, {{x = 0, y = 0}, {x = 1, y = 1}}) end,
        "kt.CatmullRomTo:create: the duration is not a number"},
    {function() kt.TransitionFade:create(nan, other) end, "kt.TransitionFade:create: the duration is not a number"},
    {function() lasting:setDuration(nan) end, "kt.FiniteTimeAction:setDuration: the duration is not a number"},
    {function() kt.Speed:create(kt.MoveBy:create(1, {x = 1, y = 0}), nan) end, "kt.Speed:create: the speed is not a finite number"},
    {function() kt.Speed:create(kt.MoveBy:create(1, {x = 1, y = 0}), inf) end, "kt.Speed:create: the speed is not a finite number"},
    {function() fast:setSpeed(nan) end, "kt.Speed:setSpeed: the speed is not a finite number"},
    {function() fast:setSpeed(-inf) end, "kt.Speed:setSpeed: the speed is not a finite number"},
    -- Below zero the inner action would run back from its start: it would never move nor end.
    {function() kt.Speed:create(kt.MoveBy:create(1, {x = 1, y = 0}), -1) end, "kt.Speed:create: the speed is below 0"},
    {function() fast:setSpeed(-0.5) end, "kt.Speed:setSpeed: the speed is below 0"},
    {function() scheduler:scheduleScriptFunc(refusedTimer, nan, false) end,
        "kt.Scheduler:scheduleScriptFunc: the interval is not a number"},
}, "refused times")
check.eq(lasting:getDuration(), 1, "the duration stays")
check.eq(fast:getSpeed(), 1, "the speed stays")
check.truthy(kt.Speed:create(kt.MoveBy:create(1, {x = 1, y = 0}), 0), "a speed of 0 holds the action still")
refusedTimer = nil
collectgarbage()
check.eq(next(collected), nil, "a refused timer keeps no hold on its function")

-- A time scale of NaN or +infinity for one frame would leave every timer and running action at NaN.
local fired = 0
local timer = scheduler:scheduleScriptFunc(function() fired = fired + 1 end, 0, false)
moving:runAction(lasting)
moving:runAction(fast)
frames(1)
for _, scale in ipairs({nan, inf}) do
    check.eq(check.errorText(function() scheduler:setTimeScale(scale) end),
             "kt.Scheduler:setTimeScale: the time scale is not a finite number", "time scale " .. tostring(scale))
    check.eq(scheduler:getTimeScale(), 1, "the old time scale stays")
    frames(1, 0.25)
end
check.near(moving:getPositionX(), 5, "half way after two quarter-second frames")
check.near(moving:getPositionY(), 5, "the sped action too")
check.eq(fired, 2, "the timer fired on both frames")

-- Below zero time stands still; it does not run backwards.
for _, scale in ipairs({-2, -inf}) do
    scheduler:setTimeScale(scale)
    check.eq(scheduler:getTimeScale(), 0, "time scale " .. tostring(scale))
    frames(2, 0.25)
    check.near(moving:getPositionX(), 5, "no move while time stands")
end
scheduler:setTimeScale(1)
frames(2, 0.25)
check.near(moving:getPositionX(), 10, "time runs again")
check.near(moving:getPositionY(), 10, "the sped action ends too")
scheduler:unscheduleScriptEntry(timer)
moving:removeFromParent()

-- ---- NaN and the infinities where an integer is taken: an error naming the argument ----

local parent = fresh()
local tagZero = kt.Node:create()
tagZero:setTag(0)
parent:addChild(tagZero, 5)
local list = ktui.ListView:create()
scene:addChild(list)
for i = 1, 3 do
    local item = ktui.Widget:create()
    item:setTag(i)
    list:pushBackCustomItem(item)
end
check.errorTexts({
    {function() return parent:getChildByTag(nan) end, "kt.Node:getChildByTag: argument 1 (tag) is not a finite number"},
    {function() parent:removeChildByTag(nan) end, "kt.Node:removeChildByTag: argument 1 (tag) is not a finite number"},
    {function() tagZero:setLocalZOrder(-inf) end,
        "kt.Node:setLocalZOrder: argument 1 (localZOrder) is not a finite number"},
    {function() list:removeItem(nan) end, "ktui.ListView:removeItem: argument 1 (index) is not a finite number"},
    {function() list:removeItem(inf) end, "ktui.ListView:removeItem: argument 1 (index) is not a finite number"},
    -- Overloaded: one form takes the tag, another a name, which must not take "inf" as text.
    {function() parent:addChild(kt.Node:create(), 1, inf) end, "kt.Node:addChild: argument 3 (tag) is not a finite number"},
    {function() parent:addChild(kt.Node:create(), nan) end,
        "kt.Node:addChild: argument 2 (localZOrder) is not a finite number"},
}, "integer arguments")
check.eq(parent:getChildrenCount(), 1, "nothing added or removed")
check.eq(tagZero:getLocalZOrder(), 5, "the order stays")
check.eq(#list:getItems(), 3, "no item removed")
check.eq(list:getItems()[1]:getTag(), 1, "the first item stays")
-- Finite numbers convert as before: truncated and held within the integer's range.
tagZero:setLocalZOrder(3e9)
check.eq(tagZero:getLocalZOrder(), 2147483647, "a huge order saturates")
check.eq(parent:getChildByTag(0.5), tagZero, "a fraction truncates")

-- ---- a point count that names no points ----

local draw = kt.DrawNode:create()
local red = {r = 1, g = 0, b = 0, a = 1}
local tri = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}
local drawCases = {}
for _, count in ipairs({0, -1, nan}) do
    for _, call in ipairs({
        {"drawPolygon", function() draw:drawPolygon(tri, count, red, 1, red) end},
        {"drawSolidPoly", function() draw:drawSolidPoly(tri, count, red) end},
        {"drawPoly", function() draw:drawPoly(tri, count, true, red) end},
        {"drawPoints", function() draw:drawPoints(tri, count, red) end},
    }) do
        drawCases[#drawCases + 1] =
            {call[2], "kt.DrawNode:" .. call[1] .. ": argument 2 (count) must be a number of points of at least 1"}
    end
end
check.errorTexts(drawCases, "point counts")
