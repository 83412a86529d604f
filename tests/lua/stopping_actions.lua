-- Ending actions from a script: action:stop(), a node taken out by its own action, and the node a
-- targeted action runs on, stepped with fixed frames through the director's action manager.
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()
local manager = director:getActionManager()
local frame = 1 / 60

local function frames(count)
    for _ = 1, count do
        manager:update(frame)
    end
end

local freshNode = stage.freshNode

local function move(x)
    return kt.MoveBy:create(0.1, {x = x, y = 0})
end

-- action:stop() on an action a node runs ends it as node:stopAction does: no further call, no child
-- started, nothing moved, and the node no longer runs it. {name, the action made with the callback
-- f}. Each is stopped from outside, between two frames after its first call or move, or by its own
-- first call.
local shapes = {
    {"a sequence of two moves", function(f) return kt.Sequence:create(move(50), kt.CallFunc:create(f), move(50)) end},
    {"a repeat of a sequence", function(f)
        return kt.Repeat:create(kt.Sequence:create(move(10), kt.CallFunc:create(f), move(10)), 3)
    end},
    {"a spawn of three calls", function(f)
        return kt.Spawn:create(kt.CallFunc:create(f), kt.CallFunc:create(f), kt.CallFunc:create(f))
    end},
    {"a sequence of three calls", function(f)
        return kt.Sequence:create(kt.CallFunc:create(f), kt.CallFunc:create(f), kt.CallFunc:create(f))
    end},
    {"a repeat forever of a call and a wait", function(f)
        return kt.RepeatForever:create(kt.Sequence:create(kt.CallFunc:create(f), kt.DelayTime:create(0.05)))
    end},
    {"a repeat of a call", function(f) return kt.Repeat:create(kt.CallFunc:create(f), 3) end},
}
for _, shape in ipairs(shapes) do
    for _, from in ipairs({"outside", "its own call"}) do
        local what = shape[1] .. ", stopped from " .. from
        local node = freshNode()
        local calls, action, stoppedAt = 0, nil, nil
        action = shape[2](function()
            calls = calls + 1
            if from == "its own call" and calls == 1 then
                action:stop()
                stoppedAt = {calls = calls, x = node:getPositionX()}
            end
        end)
        node:runAction(action)
        for _ = 1, 60 do
            manager:update(frame)
            if from == "outside" and not stoppedAt and (calls > 0 or node:getPositionX() > 0) then
                action:stop()
                stoppedAt = {calls = calls, x = node:getPositionX()}
                check.eq(node:getNumberOfRunningActions(), 0, what .. ": the node's actions at once")
            end
        end
        check.truthy(stoppedAt, what .. ": stopped")
        check.eq(calls, stoppedAt.calls, what .. ": the calls after the stop")
        check.near(node:getPositionX(), stoppedAt.x, what .. ": the moves after the stop")
        check.eq(node:getNumberOfRunningActions(), 0, what .. ": the node's actions")
        action:stop()
        check.eq(calls, stoppedAt.calls, what .. ": stopped again")
        node:removeFromParent()
    end
end

-- An action a manager the script made runs is taken off that manager.
do
    local own = kt.ActionManager:new()
    local node = freshNode()
    local calls = 0
    local action = kt.Sequence:create(move(10), kt.CallFunc:create(function() calls = calls + 1 end), move(10))
    own:addAction(action, node, false)
    for _ = 1, 3 do
        own:update(frame)
    end
    local x = node:getPositionX()
    action:stop()
    check.eq(own:getNumberOfRunningActionsInTarget(node), 0, "a script's own manager: taken off")
    for _ = 1, 30 do
        own:update(frame)
    end
    check.eq(calls, 0, "a script's own manager: no call after the stop")
    check.near(node:getPositionX(), x, "a script's own manager: no move after the stop")
    node:removeFromParent()
end

-- On an action that runs nowhere, stop() changes nothing: not run yet, or done.
do
    local node = freshNode()
    local calls = 0
    local action = kt.Sequence:create(move(10), kt.CallFunc:create(function() calls = calls + 1 end))
    action:stop()
    node:runAction(action)
    frames(10)
    check.eq(calls, 1, "stopped before it ran: it still runs once")
    check.near(node:getPositionX(), 10, "stopped before it ran: it still moves")
    action:stop()
    check.eq(node:getNumberOfRunningActions(), 0, "stopped once done")
    node:removeFromParent()
end

-- Nor once it ran and was taken off, which a blink's stop would undo on its node, freed or not.
-- {name, how the blink comes to run nowhere}.
local takenOff = {
    {"stopped through its node", function(node, blink) node:stopAction(blink) end},
    {"taken off with its node, which is freed", function(node) node:removeFromParent() end},
    {"in a sequence whose removal of its node ran first", nil},
}
for _, row in ipairs(takenOff) do
    local what = "a blink " .. row[1]
    local node = freshNode()
    local blink = kt.Blink:create(1, 4)
    blink:retain()
    local action = blink
    if not row[2] then
        action = kt.Sequence:create(kt.RemoveSelf:create(), blink)
        action:retain()
    end
    node:runAction(action)
    -- A frame lets the pool go of the new node: then only the scene and its actions hold it.
    step(1)
    frames(20)
    if row[2] then
        row[2](node, blink)
    end
    frames(1)
    collectgarbage()
    local visible = not tolua.isnull(node) and node:isVisible()
    action:stop()
    blink:stop()
    if not tolua.isnull(node) then
        check.eq(node:isVisible(), visible, what .. ": the node's visibility")
        node:removeFromParent()
    end
    if action ~= blink then
        action:release()
    end
    blink:release()
end

-- A part of a running composite stopped by the script: the composite no longer drives it until it
-- starts it again, and goes on and ends as before. {name, the composite made with the part, how much
-- further the x of a part that moves 10, calls, then moves 10 goes after a stop from outside and
-- after a stop by its own call}.
local parts = {
    {"a sequence repeated", function(part) return kt.Repeat:create(part, 3) end, 40, 30},
    {"a sequence beside a wait", function(part) return kt.Spawn:create(part, kt.DelayTime:create(1)) end, 0, 10},
    {"a sequence eased", function(part) return kt.EaseIn:create(part, 2) end, 0, 10},
    {"a sequence in a sequence", function(part) return kt.Sequence:create(part, kt.DelayTime:create(0.1)) end, 0, 10},
}
for _, row in ipairs(parts) do
    for _, from in ipairs({"outside", "its own call"}) do
        local what = row[1] .. ", its part stopped from " .. from
        local node = freshNode()
        local part
        part = kt.Sequence:create(move(10), kt.CallFunc:create(function()
            if from == "its own call" then
                part:stop()
            end
        end), move(10))
        node:runAction(row[2](part))
        frames(3)
        local x = node:getPositionX()
        if from == "outside" then
            part:stop()
        else
            x = 0
        end
        frames(120)
        check.near(node:getPositionX(), x + (from == "outside" and row[3] or row[4]), what .. ": the moves")
        check.eq(node:getNumberOfRunningActions(), 0, what .. ": the composite ended")
        node:removeFromParent()
    end
end

-- The same for a part of each kind stopped from outside after its first frame, whatever holds it.
local picture = stage.fixtures .. "ui/solid-100x40.png"
local animation = kt.Animation:createWithSpriteFrames({
    kt.SpriteFrame:create(picture, {x = 0, y = 0, width = 10, height = 10}),
    kt.SpriteFrame:create(picture, {x = 10, y = 0, width = 10, height = 10}),
}, 0.05)
local leaves = {
    {"an animation", function() return kt.Animate:create(animation) end, true},
    {"a move", function() return move(10) end, true},
    {"a show", function() return kt.Show:create() end},
    {"a place", function() return kt.Place:create({x = 7, y = 0}) end},
    {"a call", function(f) return kt.CallFunc:create(f) end},
}
local holders = {
    {"a sequence", function(part) return kt.Sequence:create(part, kt.DelayTime:create(0.1)) end},
    {"a spawn", function(part) return kt.Spawn:create(part, kt.DelayTime:create(0.1)) end},
    {"a repeat", function(part) return kt.Repeat:create(part, 3) end, "repeats"},
    {"a targeted action", function(part, other) return kt.TargetedAction:create(other, part) end},
    {"an ease", function(part) return kt.EaseIn:create(part, 2) end, "interval"},
    {"a repeat forever", function(part) return kt.RepeatForever:create(part) end, "interval"},
}
for _, holder in ipairs(holders) do
    for _, leaf in ipairs(leaves) do
        if holder[3] ~= "interval" or leaf[3] then
            local what = leaf[1] .. " in " .. holder[1] .. ", stopped from outside"
            local node = kt.Sprite:create(picture)
            scene:addChild(node)
            local other = kt.Sprite:create(picture)
            scene:addChild(other)
            local calls = 0
            local part = leaf[2](function() calls = calls + 1 end)
            local action = holder[2](part, other)
            node:runAction(action)
            frames(1)
            part:stop()
            local callsAtStop = calls
            frames(60)
            if holder[1] == "a repeat forever" then
                check.eq(node:getNumberOfRunningActions(), 1, what .. ": it runs on")
                node:stopAction(action)
            end
            check.eq(node:getNumberOfRunningActions(), 0, what .. ": the composite ended")
            if holder[3] ~= "repeats" then
                check.eq(calls, callsAtStop, what .. ": no call after the stop")
            end
            node:removeFromParent()
            other:removeFromParent()
        end
    end
end

-- A node's cleanup takes its actions off, and the one running finishes the moment it is in: what
-- comes at that moment after the removal still runs, nothing after it. {name, the action made with
-- the callback f, the calls of f}.
local removals = {
    {"a fade, a removal and a call", function(f)
        return kt.Sequence:create(kt.FadeOut:create(0.1), kt.RemoveSelf:create(), kt.CallFunc:create(f))
    end, 1},
    {"a removal and a call", function(f) return kt.Sequence:create(kt.RemoveSelf:create(), kt.CallFunc:create(f)) end, 1},
    {"a move, a removal and a call", function(f)
        return kt.Sequence:create(kt.MoveBy:create(0.13, {x = 5, y = 0}), kt.RemoveSelf:create(), kt.CallFunc:create(f))
    end, 1},
    {"a removal beside a call", function(f) return kt.Spawn:create(kt.RemoveSelf:create(), kt.CallFunc:create(f)) end, 1},
    {"a call that removes the node, then a call", function(f, node)
        return kt.Sequence:create(kt.CallFunc:create(function() node:removeFromParent() end), kt.CallFunc:create(f))
    end, 1},
    {"a removal without cleanup and a call", function(f)
        return kt.Sequence:create(kt.RemoveSelf:create(false), kt.CallFunc:create(f))
    end, 1},
    {"a removal, a call, a wait and a call", function(f)
        return kt.Sequence:create(kt.RemoveSelf:create(), kt.CallFunc:create(f), kt.DelayTime:create(0.05),
            kt.CallFunc:create(f))
    end, 1},
    -- After a move, every step of zero length comes at the move's end, in that one frame.
    {"a move, a removal, a call, a show and a place", function(f, node)
        node:setVisible(false)
        return kt.Sequence:create(move(5), kt.RemoveSelf:create(), kt.CallFunc:create(f), kt.Show:create(),
            kt.Place:create({x = 7, y = 0}))
    end, 1},
    {"a move, a removal, a call that stops all actions, then a call", function(f, node)
        return kt.Sequence:create(move(5), kt.RemoveSelf:create(),
            kt.CallFunc:create(function() node:stopAllActions() end), kt.CallFunc:create(f))
    end, 0},
    {"a move, a removal, a call that stops the action, then a call", function(f, node, action)
        return kt.Sequence:create(move(5), kt.RemoveSelf:create(),
            kt.CallFunc:create(function() node:stopAction(action()) end), kt.CallFunc:create(f))
    end, 0},
}
for _, row in ipairs(removals) do
    local what, make, due = row[1], row[2], row[3]
    local node = freshNode()
    node:retain()
    local calls = 0
    local action
    action = make(function() calls = calls + 1 end, node, function() return action end)
    node:runAction(action)
    frames(30)
    check.eq(calls, due, what .. ": the calls")
    check.eq(node:getParent(), nil, what .. ": removed")
    if what:find("show") then
        check.truthy(node:isVisible(), what .. ": shown")
        check.near(node:getPositionX(), 7, what .. ": placed")
    end
    node:release()
end

-- A targeted action told to run on another node while it runs: the node its action runs on stays
-- until that run ends, and the next run goes to the new node.
do
    local node = freshNode()
    local first, second = kt.Node:create(), freshNode()
    scene:addChild(first)
    local targeted
    targeted = kt.TargetedAction:create(first, kt.Sequence:create(kt.CallFunc:create(function()
        -- Nothing else holds the first node once it leaves the scene and the action lets it go.
        if first then
            first:removeFromParent()
            first = nil
            targeted:setForcedTarget(second)
        end
    end), kt.MoveBy:create(0.1, {x = 10, y = 0})))
    targeted:retain()
    -- A frame lets the pool go of the new nodes: then only the scene and the action hold them.
    step(1)
    node:runAction(targeted)
    frames(20)
    collectgarbage()
    check.eq(node:getNumberOfRunningActions(), 0, "the targeted run ended")
    check.eq(targeted:getForcedTarget(), second, "the new node")
    check.near(second:getPositionX(), 0, "the new node waits for the next run")
    node:runAction(targeted)
    frames(20)
    check.near(second:getPositionX(), 10, "the next run moves the new node")
    targeted:release()
    node:removeFromParent()
end
