-- What a composite action does with its children in one run: a holder of no length applies each
-- instant child once, an inner action is not swapped under a running composite, and the clone or
-- reverse of a script's action is one that every create taking an action accepts.
local check = require "support.check"
local stage = require "support.stage"

local director = stage.start()
local manager = director:getActionManager()
local scheduler = director:getScheduler()
local frame = 1 / 60
local freshNode = stage.freshNode

-- ---- instant children, applied once per run ----

-- {name, make(node, f, g) -> action, calls of f, calls of g, the node visible at the end}. The node
-- starts visible.
local instants = {
    {"a spawn of two calls", function(_, f, g) return kt.Spawn:create(kt.CallFunc:create(f), kt.CallFunc:create(g)) end,
        1, 1, true},
    {"a spawn of one call", function(_, f) return kt.Spawn:create(kt.CallFunc:create(f)) end, 1, 0, true},
    {"a spawn of a toggle and a call",
        function(_, f) return kt.Spawn:create(kt.ToggleVisibility:create(), kt.CallFunc:create(f)) end, 1, 0, false},
    {"a spawn of a flip and a call", function(_, f) return kt.Spawn:create(kt.FlipX:create(true), kt.CallFunc:create(f)) end,
        1, 0, true},
    {"a spawn of two calls, then a call", function(_, f, g)
        return kt.Sequence:create(kt.Spawn:create(kt.CallFunc:create(f), kt.CallFunc:create(f)), kt.CallFunc:create(g))
    end, 2, 1, true},
    {"a spawn of two calls, 3 times", function(_, f, g)
        return kt.Repeat:create(kt.Spawn:create(kt.CallFunc:create(f), kt.CallFunc:create(g)), 3)
    end, 3, 3, true},
    {"a toggle on a node, targeted", function(node) return kt.TargetedAction:create(node, kt.ToggleVisibility:create()) end,
        0, 0, false},
    {"a call, targeted", function(node, f) return kt.TargetedAction:create(node, kt.CallFunc:create(f)) end, 1, 0, true},
    -- Kept as they were.
    {"a sequence of two calls", function(_, f, g) return kt.Sequence:create(kt.CallFunc:create(f), kt.CallFunc:create(g)) end,
        1, 1, true},
    {"a call, 3 times", function(_, f) return kt.Repeat:create(kt.CallFunc:create(f), 3) end, 3, 0, true},
}
for _, clock in ipairs({"the director's frames", "a manager stepped at 1/60 s"}) do
    for _, case in ipairs(instants) do
        local what = case[1] .. ", on " .. clock
        local node = kt.Sprite:create()
        director:getRunningScene():addChild(node)
        local f, g = 0, 0
        node:runAction(case[2](node, function() f = f + 1 end, function() g = g + 1 end))
        for _ = 1, 5 do
            if clock == "the director's frames" then
                step(1)
            else
                manager:update(frame)
            end
        end
        check.eq(f, case[3], what .. ": calls of f")
        check.eq(g, case[4], what .. ": calls of g")
        check.eq(node:isVisible(), case[5], what .. ": visible")
        check.eq(node:getNumberOfRunningActions(), 0, what .. ": done")
        node:removeFromParent()
    end
end

-- ---- inner actions swapped while a composite runs ----

-- A swap under a running composite would drop the repetition under way, never run the new inner
-- action or never end; from the old inner action's own call it freed what was running. It is
-- refused with its reason, and the run goes on as if it had not been asked. {name, make(f) ->
-- composite and its inner action, frames to run, what the run leaves: x, calls, still running}.
local function sequenceOf(f)
    return kt.Sequence:create(kt.MoveBy:create(0.13, {x = 10.1, y = 0}), kt.CallFunc:create(f))
end
local composites = {
    {"a repeat", function(f)
        local inner = sequenceOf(f)
        return kt.Repeat:create(inner, 4), inner
    end, 60, 40.4, 4, false},
    {"a repeat forever", function(f)
        local inner = kt.Sequence:create(kt.CallFunc:create(f), kt.DelayTime:create(0.1))
        return kt.RepeatForever:create(inner), inner
    end, 45, 0, 8, true},
    {"a speed", function(f)
        local inner = sequenceOf(f)
        return kt.Speed:create(inner, 0.5), inner
    end, 30, 10.1, 1, false},
}
local refusal = "setInnerAction: the action is running; set its inner action before it runs or once it has stopped"
for _, composite in ipairs(composites) do
    for _, from in ipairs({"a scheduled function", "the old inner action's own call"}) do
        for _, held in ipairs({"nothing else", "the script"}) do
            local what = composite[1] .. ", swapped from " .. from .. ", the old inner action held by " .. held
            local node = freshNode()
            local calls, action, inner, answer = 0, nil, nil, nil
            local replacement
            local function swap()
                if not answer then
                    answer = check.errorText(action.setInnerAction, action, replacement) or "accepted"
                end
            end
            action, inner = composite[2](function()
                calls = calls + 1
                if from == "the old inner action's own call" then
                    swap()
                end
            end)
            if held == "the script" then
                inner:retain()
            end
            -- A frame lets the pool go: then only the composite (and the script's retain) holds the
            -- inner action. The script keeps the composite to look at it once it is done.
            action:retain()
            step(1)
            replacement = kt.MoveBy:create(0.1, {x = 1000, y = 0})
            node:runAction(action)
            local ticks = 0
            local timer = scheduler:scheduleScriptFunc(function()
                ticks = ticks + 1
                if from == "a scheduled function" and ticks == 12 then
                    swap()
                end
            end, 0, false)
            for _ = 1, composite[3] do
                scheduler:update(frame)
            end
            scheduler:unscheduleScriptEntry(timer)
            check.truthy(answer and answer:find(refusal, 1, true), what .. ": refused, got " .. tostring(answer))
            check.eq(action:getInnerAction(), inner, what .. ": the inner action kept")
            check.near(node:getPositionX(), composite[4], what .. ": moved", 1e-3)
            check.eq(calls, composite[5], what .. ": calls")
            check.eq(node:getNumberOfRunningActions(), composite[6] and 1 or 0, what .. ": running")
            node:stopAllActions()
            -- Stopped, it takes a new inner action, which its next run plays.
            check.eq(check.errorText(action.setInnerAction, action, replacement), nil, what .. ": swapped once stopped")
            check.eq(action:getInnerAction(), replacement, what .. ": the new inner action")
            if held == "the script" then
                inner:release()
            end
            action:release()
            stage.settle()
        end
    end
end

-- Taken off its node by its inner action's own call, a repeat is no longer running: the swap is
-- taken, and the inner action whose call is still on the stack lives until the frame ends.
do
    local node = freshNode()
    local repeated, calls, answer = nil, 0, nil
    local replacement = kt.MoveBy:create(0.1, {x = 7, y = 0})
    repeated = kt.Repeat:create(sequenceOf(function()
        calls = calls + 1
        node:stopAction(repeated)
        answer = check.errorText(repeated.setInnerAction, repeated, replacement) or "accepted"
        collectgarbage()
    end), 3)
    repeated:retain()
    node:runAction(repeated)
    for _ = 1, 20 do
        scheduler:update(frame)
    end
    check.eq(answer, "accepted", "a swap from the call that took its repeat off")
    check.eq(calls, 1, "the repeat taken off calls no more")
    stage.settle()
    node:setPosition(0, 0)
    node:runAction(repeated)
    for _ = 1, 30 do
        scheduler:update(frame)
    end
    check.near(node:getPositionX(), 21, "the repeat run again plays its new inner action", 1e-3)
    repeated:release()
end

-- ---- clones and reverses keep a class that creates accept ----

local callback = kt.CallFunc:create(function() end)
for _, form in ipairs({"clone", "reverse"}) do
    local copy = callback[form](callback)
    check.eq(tolua.type(copy), "kt.CallFunc", "the " .. form .. " of a call")
    for _, make in ipairs({
        {"kt.Repeat:create", function(a) return kt.Repeat:create(a, 3) end},
        {"kt.Sequence:create", function(a) return kt.Sequence:create(a, kt.DelayTime:create(0.1)) end},
        {"kt.Spawn:create", function(a) return kt.Spawn:create(a, kt.DelayTime:create(0.1)) end},
        {"kt.TargetedAction:create", function(a) return kt.TargetedAction:create(freshNode(), a) end},
    }) do
        check.truthy(make[2](copy), make[1] .. " takes the " .. form .. " of a call")
    end
    -- The copy calls the same function: repeated 3 times, 3 calls.
    local calls = 0
    local counted = kt.CallFunc:create(function() calls = calls + 1 end)
    freshNode():runAction(kt.Repeat:create(counted[form](counted), 3))
    for _ = 1, 3 do
        manager:update(frame)
    end
    check.eq(calls, 3, "the " .. form .. " of a call, repeated 3 times")
end

-- Every action a script makes: its clone has its class, and its clone and reverse go into
-- kt.Repeat, kt.RepeatForever and kt.Speed (for those with a duration that passes) alike.
local size = {width = 4, height = 4}
local makers = {
    {"kt.MoveBy", function() return kt.MoveBy:create(0.1, {x = 1, y = 0}) end},
    {"kt.JumpBy", function() return kt.JumpBy:create(0.1, {x = 1, y = 0}, 2, 1) end},
    {"kt.BezierBy", function() return kt.BezierBy:create(0.1, {{x = 1, y = 0}, {x = 2, y = 1}, {x = 3, y = 0}}) end},
    {"kt.RotateBy", function() return kt.RotateBy:create(0.1, 10) end},
    {"kt.ScaleBy", function() return kt.ScaleBy:create(0.1, 2) end},
    {"kt.SkewBy", function() return kt.SkewBy:create(0.1, 1, 2) end},
    {"kt.TintBy", function() return kt.TintBy:create(0.1, 1, 2, 3) end},
    {"kt.FadeIn", function() return kt.FadeIn:create(0.1) end},
    {"kt.FadeOut", function() return kt.FadeOut:create(0.1) end},
    {"kt.Blink", function() return kt.Blink:create(0.1, 2) end},
    {"kt.DelayTime", function() return kt.DelayTime:create(0.1) end},
    {"kt.CatmullRomBy", function() return kt.CatmullRomBy:create(0.1, {{x = 0, y = 0}, {x = 1, y = 1}}) end},
    {"kt.CardinalSplineBy", function() return kt.CardinalSplineBy:create(0.1, {{x = 0, y = 0}, {x = 1, y = 1}}, 0.5) end},
    {"kt.Sequence", function() return kt.Sequence:create(kt.DelayTime:create(0.1), kt.CallFunc:create(function() end)) end},
    {"kt.Spawn", function() return kt.Spawn:create(kt.DelayTime:create(0.1), kt.CallFunc:create(function() end)) end},
    {"kt.Repeat", function() return kt.Repeat:create(kt.CallFunc:create(function() end), 2) end},
    {"kt.EaseIn", function() return kt.EaseIn:create(kt.MoveBy:create(0.1, {x = 1, y = 0}), 2) end},
    {"kt.EaseSineOut", function() return kt.EaseSineOut:create(kt.MoveBy:create(0.1, {x = 1, y = 0})) end},
    {"kt.TargetedAction", function() return kt.TargetedAction:create(freshNode(), kt.CallFunc:create(function() end)) end},
    {"kt.OrbitCamera", function() return kt.OrbitCamera:create(0.1, 1, 0, 0, 90, 0, 0) end},
    {"kt.Waves3D", function() return kt.Waves3D:create(0.1, size, 1, 1) end},
    {"kt.ShakyTiles3D", function() return kt.ShakyTiles3D:create(0.1, size, 1, false) end},
    {"kt.Show", function() return kt.Show:create() end},
    {"kt.ToggleVisibility", function() return kt.ToggleVisibility:create() end},
    {"kt.Place", function() return kt.Place:create({x = 1, y = 1}) end},
    {"kt.FlipX", function() return kt.FlipX:create(true) end},
}
local bases = {["kt.Action"] = true, ["kt.FiniteTimeAction"] = true, ["kt.ActionInstant"] = true}
for _, maker in ipairs(makers) do
    local action = maker[2]()
    check.eq(tolua.type(action), maker[1], maker[1] .. " is made")
    check.eq(tolua.type(action:clone()), maker[1], "the clone of a " .. maker[1])
    for _, form in ipairs({"clone", "reverse"}) do
        local copy = action[form](action)
        local what = "the " .. form .. " of a " .. maker[1]
        check.truthy(copy and not bases[tolua.type(copy)], what .. " has its own class, got " .. tolua.type(copy))
        check.truthy(kt.Repeat:create(copy, 2), "kt.Repeat:create takes " .. what)
        -- Those with a duration that passes go into the creates that take only those.
        if copy.getElapsed then
            check.truthy(kt.RepeatForever:create(copy), "kt.RepeatForever:create takes " .. what)
            check.truthy(kt.Speed:create(copy, 2), "kt.Speed:create takes " .. what)
        end
    end
end

-- The reverse of a camera or grid action is a play backwards of it, not one of those classes: a
-- script sees the interval action it is, and no camera or grid call reaches it.
for _, maker in ipairs({
    {"camera", function() return kt.OrbitCamera:create(0.1, 1, 0, 0, 90, 0, 0) end, "setEye"},
    {"grid", function() return kt.Waves3D:create(0.1, size, 1, 1) end, "getGrid"},
}) do
    local back = maker[2]():reverse()
    check.eq(tolua.type(back), "kt.ActionInterval", "the reverse of a " .. maker[1] .. " action")
    check.eq(back[maker[3]], nil, "the reverse of a " .. maker[1] .. " action has no " .. maker[3])
end

release_print("composite runs: done")
