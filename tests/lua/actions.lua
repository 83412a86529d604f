-- Actions made from a script and run on nodes, stepped with fixed time steps through the
-- director's action manager.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local manager = director:getActionManager()

local function run(steps)
    for _, dt in ipairs(steps) do
        manager:update(dt)
    end
end

local node = kt.Node:create()
scene:addChild(node)

-- A move eased in, and a turn at twice the speed, side by side on one node.
node:runAction(kt.EaseIn:create(kt.MoveTo:create(1, {x = 100, y = 0}), 2))
node:runAction(kt.Speed:create(kt.RotateBy:create(1, 90), 2))
run({0, 0.25})
check.near(node:getPositionX(), 6.25, "eased move at a quarter")
check.near(node:getRotation(), 45, "turn at twice the speed")
run({0.25, 0.5})
check.near(node:getPositionX(), 100, "eased move at the end")
check.near(node:getRotation(), 90, "turn at the end")
check.eq(node:getNumberOfRunningActions(), 0, "both finished")

-- Repeats accumulate relative moves; reverse undoes them.
node:setPosition(0, 0)
local hop = kt.MoveBy:create(0.5, {x = 10, y = 5})
node:runAction(kt.Repeat:create(hop, 3))
run({0, 0.5, 0.5, 0.5})
check.near(node:getPositionX(), 30, "three hops")
check.near(node:getPositionY(), 15, "three hops up")
node:runAction(hop:reverse())
run({0, 0.5})
check.near(node:getPositionX(), 20, "one hop back")
check.eq(tolua.type(hop:clone()), "kt.MoveBy", "a clone keeps its class")

-- A callback repeated n times is called n times, by the Repeat, its clone and its reverse alike.
for _, times in ipairs({0, 1, 2, 3, 1000}) do
    local calls = 0
    local repeated = kt.Repeat:create(kt.CallFunc:create(function() calls = calls + 1 end), times)
    local forms = {{"create", repeated}, {"clone", repeated:clone()}, {"reverse", repeated:reverse()}}
    for _, form in ipairs(forms) do
        calls = 0
        node:runAction(form[2])
        run({0, 0.016, 0.016})
        check.eq(calls, times, form[1] .. " of a callback repeated " .. times .. " times")
        check.truthy(form[2]:isDone(), form[1] .. " done after " .. times)
    end
end
check.eq(node:getNumberOfRunningActions(), 0, "every repeated callback finished")

-- A forever-repeat stays until stopped, and gives its inner action back.
local blink = kt.Blink:create(1, 2)
local forever = kt.RepeatForever:create(blink)
check.eq(forever:getInnerAction(), blink, "inner action")
node:runAction(forever)
run({0, 5})
check.eq(node:getNumberOfRunningActions(), 1, "still running")
node:stopAction(forever)
check.eq(node:getNumberOfRunningActions(), 0, "stopped")
node:setVisible(true)

-- Colour, opacity, scale and skew; the fade's reverse returns to where it started.
node:setOpacity(200)
local fade = kt.FadeOut:create(1)
local back = fade:reverse()
node:runAction(fade)
node:runAction(kt.TintTo:create(1, 10, 20, 30))
node:runAction(kt.ScaleBy:create(1, 2, 3))
node:runAction(kt.SkewTo:create(1, 10, 20))
run({0, 1})
check.eq(node:getOpacity(), 0, "faded out")
check.eq(node:getColor().g, 20, "tinted")
check.near(node:getScaleY(), 3, "scaled")
check.near(node:getSkewY(), 20, "skewed")
node:runAction(back)
run({0, 1})
check.eq(node:getOpacity(), 200, "faded back in to the start")

-- Other nodes, follow, delays and tweens of the timer.
local other = kt.Node:create()
scene:addChild(other)
node:runAction(kt.TargetedAction:create(other, kt.JumpTo:create(1, {x = 40, y = 0}, 10, 2)))
run({0, 1})
check.near(other:getPositionX(), 40, "the other node jumped")
check.near(node:getPositionX(), 20, "this one stayed")

local follow = kt.Follow:create(other)
check.eq(follow:isBoundarySet(), false, "no world given")
local world = kt.Node:create()
scene:addChild(world)
world:runAction(follow)
run({0})
local size = director:getWinSize()
check.near(world:getPositionX(), size.width / 2 - 40, "the world moved to centre the other node")

local timer = kt.ProgressTimer:create(kt.Sprite:create())
scene:addChild(timer)
timer:runAction(kt.EaseSineInOut:create(kt.ProgressFromTo:create(1, 0, 80)))
run({0, 0.5})
check.near(timer:getPercentage(), 40, "progress halfway")
timer:runAction(kt.ProgressTo:create(0.5, 10))
run({0.5, 0, 0.5})
check.near(timer:getPercentage(), 10, "progress to")

-- Splines: points from a script, the creator through new and initWithDuration.
local points = kt.PointArray:create(3)
points:addControlPoint({x = 0, y = 0})
points:addControlPoint({x = 50, y = 50})
points:addControlPoint({x = 100, y = 0})
local spline = kt.CardinalSplineTo:new()
spline:initWithDuration(1, points, 0.5)
check.eq(spline:getPoints(), points, "the points")
node:runAction(spline)
run({0, 0.5})
check.near(node:getPositionX(), 50, "on the middle point")
check.near(node:getPositionY(), 50, "on the middle point")
run({0.5})

-- Eases with parameters, delays and the camera.
local elastic = kt.EaseElasticOut:create(kt.DelayTime:create(1))
check.near(elastic:getPeriod(), 0.3, "default period")
elastic:setPeriod(0.5)
check.near(elastic:getPeriod(), 0.5, "period")
local rate = kt.EaseInOut:create(kt.DelayTime:create(1), 3)
check.eq(rate:getRate(), 3, "rate")
check.eq(tolua.type(rate:getInnerAction()), "kt.DelayTime", "inner action")
local bezier = kt.EaseBezierAction:create(kt.DelayTime:create(1))
bezier:setBezierParamer(0, 0.2, 0.9, 1)
check.eq(tolua.type(kt.EaseBounceIn:create(kt.DelayTime:create(1)):reverse()), "kt.EaseBounceOut", "reverse")

local camera = kt.ActionCamera:new()
camera:setEye(1, 2, 3)
check.eq(camera:getEye().z, 3, "eye")
local orbit = kt.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
node:runAction(orbit)
run({0, 1})
check.near(orbit:getEye().x, 1.1920929e-7, "eye on the X axis", 1e-9)

-- Wrong argument counts are reported with the Lua name.
check.fails(function() kt.MoveBy:create(1) end, "kt.MoveBy:create has wrong number of arguments: 1")
check.fails(function() kt.Repeat:create(kt.DelayTime:create(1)) end, "kt.Repeat:create has wrong number")

-- Sequences and spawns are built from argument lists by the hand-written bindings; their classes
-- are here already.
check.eq(type(kt.Sequence), "table", "kt.Sequence")
check.eq(type(kt.Spawn), "table", "kt.Spawn")

-- A callback that stops the action running it: the action makes no further call, in that step or
-- later, however many of its children's steps the step had left. {name, the action run with the
-- callback f, the calls it makes when nothing stops it}.
local function callbacks(f, count)
    local list = {}
    for i = 1, count do
        list[i] = kt.CallFunc:create(f)
    end
    return list
end
local function waitsThenCallbacks(f, count)
    local list = {}
    for i = 1, count do
        list[i] = kt.Sequence:create(kt.DelayTime:create(0.001), kt.CallFunc:create(f))
    end
    return list
end
local stoppable = {
    {"an instant repeat", function(f) return kt.Repeat:create(kt.CallFunc:create(f), 3) end, 3},
    {"a repeat of short repetitions", function(f)
        return kt.Repeat:create(kt.Sequence:create(kt.DelayTime:create(0.001), kt.CallFunc:create(f)), 3)
    end, 3},
    {"a sequence of callbacks", function(f) return kt.Sequence:create(callbacks(f, 3)) end, 3},
    {"a spawn of short waits and callbacks", function(f) return kt.Spawn:create(waitsThenCallbacks(f, 3)) end, 3},
    {"a repeat of short rounds, forever", function(f)
        return kt.RepeatForever:create(kt.Sequence:create(kt.CallFunc:create(f), kt.DelayTime:create(0.01)))
    end, 4},
    {"a repeat eased and sped up on another node", function(f)
        local repeated = kt.Repeat:create(kt.Sequence:create(kt.DelayTime:create(0.001), kt.CallFunc:create(f)), 3)
        return kt.Speed:create(kt.TargetedAction:create(other, kt.EaseIn:create(repeated, 2)), 1)
    end, 3},
}
-- {name, the call on which the callback stops the action, how; the actions its node runs after;
-- the calls made in all: the call it stops on when left out, one per shape above, or given those
-- of a run that nothing stops}. A stop ends the action at once. A cleanup takes the node's actions
-- off but lets the one running finish the step it is in: the calls of that moment are made (a
-- sequence of callbacks makes two of its calls in its first step, a repeat forever one), none
-- after. An action stopped and run again makes the calls of its new run only.
local stops = {
    {"stopAction", 2, function(n, action) n:stopAction(action) end, 0},
    {"action:stop()", 2, function(_, action) action:stop() end, 0},
    {"removeFromParent", 1, function(n) n:removeFromParent() end, 0, {3, 3, 2, 3, 1, 3}},
    {"stopAllActions and another action", 1, function(n)
        n:stopAllActions()
        n:runAction(kt.DelayTime:create(5))
    end, 1},
    {"stopAction and run it again", 1, function(n, action)
        n:stopAction(action)
        n:runAction(action)
    end, nil, function(unstopped) return 1 + unstopped end},
}
local frames = {0, 0.016, 0.016, 0.016}
for shape, made in ipairs(stoppable) do
    local name, make, unstopped = made[1], made[2], made[3]
    local calls = 0
    local n = kt.Node:create()
    scene:addChild(n)
    n:runAction(make(function() calls = calls + 1 end))
    run(frames)
    check.eq(calls, unstopped, name .. ": the calls when nothing stops it")
    n:removeFromParent()
    for _, stop in ipairs(stops) do
        local how, on, stopIt, after, total = stop[1], stop[2], stop[3], stop[4], stop[5]
        local action
        calls = 0
        n = kt.Node:create()
        scene:addChild(n)
        action = make(function()
            calls = calls + 1
            if calls == on then
                stopIt(n, action)
            end
        end)
        n:runAction(action)
        run(frames)
        local due = on
        if type(total) == "table" then
            due = total[shape]
        elseif total then
            due = total(unstopped)
        end
        check.eq(calls, due, name .. ", " .. how .. ": the calls")
        if after then
            check.eq(n:getNumberOfRunningActions(), after, name .. ", " .. how .. ": the node's actions")
        end
        n:removeFromParent()
    end
end

-- A repeat of no times applies its inner action no times, an instant one or one that starts with
-- a callback alike.
for _, made in ipairs({
    {"an instant action", function(f) return kt.CallFunc:create(f) end},
    {"a sequence that starts with a callback", function(f)
        return kt.Sequence:create(kt.CallFunc:create(f), kt.DelayTime:create(0.001))
    end},
    {"a sequence that ends with a callback", function(f)
        return kt.Sequence:create(kt.DelayTime:create(0.001), kt.CallFunc:create(f))
    end},
}) do
    local calls = 0
    local repeated = kt.Repeat:create(made[2](function() calls = calls + 1 end), 0)
    node:runAction(repeated)
    run(frames)
    check.eq(calls, 0, "a repeat of " .. made[1] .. " no times: the calls")
    check.truthy(repeated:isDone(), "a repeat of " .. made[1] .. " no times: done")
end
