-- Functions scheduled from a script: script timers, a node's per-frame update, and unscheduling.
local check = require "support.check"

local director = kt.Director:getInstance()
local scheduler = director:getScheduler()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local timerCalls, elapsed = 0, 0
local entry = scheduler:scheduleScriptFunc(function(dt)
    timerCalls = timerCalls + 1
    elapsed = elapsed + dt
end, 0, false)
check.truthy(entry > 0, "an entry id")

local node = kt.Node:create()
scene:addChild(node)
local updates = 0
node:scheduleUpdateWithPriorityLua(function(dt)
    check.eq(type(dt), "number", "the update gets the time step")
    updates = updates + 1
end, 0)

step(5)
check.truthy(timerCalls >= 4, "the timer ran on the frames, got " .. timerCalls)
check.truthy(elapsed >= 0, "elapsed time")
check.eq(updates, 5, "one update per frame")

scheduler:unscheduleScriptEntry(entry)
node:unscheduleUpdate()
local before = timerCalls
step(3)
check.eq(timerCalls, before, "no calls after unscheduling")
check.eq(updates, 5, "no updates after unscheduling")

-- A paused timer does not run.
local pausedCalls = 0
local paused = scheduler:scheduleScriptFunc(function() pausedCalls = pausedCalls + 1 end, 0, true)
step(3)
check.eq(pausedCalls, 0, "paused timer")
scheduler:unscheduleScriptEntry(paused)

-- A timer with an interval runs less often than every frame.
local slowCalls = 0
local slow = scheduler:scheduleScriptFunc(function() slowCalls = slowCalls + 1 end, 10, false)
step(3)
check.eq(slowCalls, 0, "a 10 s timer within three frames")
scheduler:unscheduleScriptEntry(slow)

check.fails(function() scheduler:scheduleScriptFunc(function() end) end,
            "kt.Scheduler:scheduleScriptFunc has wrong number of arguments: 1, was expecting 3")

-- Unscheduling an entry that does not exist does nothing; a priority that is no number schedules
-- nothing.
scheduler:unscheduleScriptEntry(987654)
local stray = kt.Node:create()
scene:addChild(stray)
local strayUpdates = 0
stray:scheduleUpdateWithPriorityLua(function() strayUpdates = strayUpdates + 1 end, "high")
step(2)
check.eq(strayUpdates, 0, "an update with a bad priority")
check.fails(function() stray:unscheduleUpdate(1) end,
            "kt.Node:unscheduleUpdate has wrong number of arguments: 1, was expecting 0")
