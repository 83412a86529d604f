-- Node timelines from a script: the cache's one instance, and frame events delivered to a Lua
-- function that the timeline gives back when it is replaced or goes.
local check = require "support.check"
local registry = require "support.registry"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local cache = kts.ActionTimelineCache:getInstance()
check.eq(tolua.type(cache), "kts.ActionTimelineCache", "the cache")
check.eq(kts.ActionTimelineCache:getInstance(), cache, "always the same cache")
local loaded = cache:createAction(here .. "../fixtures/timeline/move.csb")
check.eq(tolua.type(loaded), "kts.ActionTimeline", "a timeline from a file")
check.eq(loaded:getDuration(), 20, "with the file's duration")
check.eq(#loaded:getTimelines(), 4, "and its tracks")

-- A timeline made here, with event frames at frames 0 and 5.
local node = kt.Node:create()
scene:addChild(node)
local event = kts.EventFrame:create()
event:setEvent("boom")
local later = kts.EventFrame:create()
later:setEvent("bang")
later:setFrameIndex(5)
local track = kts.Timeline:create()
track:addFrame(event)
track:addFrame(later)
local action = kts.ActionTimeline:create()
action:setDuration(10)
action:addTimeline(track)
node:runAction(action)
track:setNode(node)

local start = registry.functionCount()
local first = {}
action:setFrameEventCallFunc(function(frame) first[#first + 1] = frame end)
check.eq(registry.functionCount(), start + 1, "the function is held")
action:gotoFrameAndPlay(0, 10, false)
check.eq(#first, 1, "one event")
check.eq(tolua.type(first[1]), "kts.EventFrame", "the frame as its own class")
check.eq(first[1]:getEvent(), "boom", "the event's name")

-- A second function replaces the first, which is given back at once.
local second = 0
action:setFrameEventCallFunc(function() second = second + 1 end)
check.eq(registry.functionCount(), start + 1, "the first function is given back")
action:gotoFrameAndPlay(5, 10, false)
check.eq(#first, 1, "the first function is not called")
check.eq(second, 1, "the second one is")

-- Count errors hold nothing.
local held = registry.functionCount()
check.errorTexts({
    {function() kts.ActionTimelineCache:getInstance(1) end,
     "kts.ActionTimelineCache:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    {function() action:setFrameEventCallFunc() end,
     "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: 0, was expecting 1\n"},
    {function() action:setFrameEventCallFunc(print, print) end,
     "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: 2, was expecting 1\n"},
}, "errors")
check.eq(registry.functionCount(), held, "a failed call holds no function")

-- The timeline's going takes its function with it.
node:stopAllActions()
scene:removeChild(node)
node, action, track, event, later, first = nil, nil, nil, nil, nil, nil
collectgarbage()
step(2)
collectgarbage()
check.eq(registry.functionCount(), start, "the function is given back with the timeline")

-- A loop hears each event before its end once per pass, whatever the step: the step that wraps
-- plays the frames it passes over first. The end frame is the next pass's start and is not heard.
local manager = director:getActionManager()
for _, c in ipairs({{speed = 1, dt = 1 / 30}, {speed = 2.5, dt = 1 / 60}, {speed = 1.3, dt = 0.01}}) do
    local what = "speed " .. c.speed .. ", dt " .. c.dt
    local looping = kt.Node:create()
    scene:addChild(looping)
    local events = kts.Timeline:create()
    for _, index in ipairs({0, 35, 36}) do
        local frame = kts.EventFrame:create()
        frame:setEvent("at " .. index)
        frame:setFrameIndex(index)
        events:addFrame(frame)
    end
    local timeline = kts.ActionTimeline:create()
    timeline:setDuration(36)
    timeline:setTimeSpeed(c.speed)
    timeline:addTimeline(events)
    looping:runAction(timeline)
    events:setNode(looping)
    local heard = {}
    timeline:setFrameEventCallFunc(function(frame)
        heard[frame:getEvent()] = (heard[frame:getEvent()] or 0) + 1
    end)
    timeline:gotoFrameAndPlay(0, true)
    local passes = 0
    for _ = 1, 1000 do
        local before = timeline:getCurrentFrame()
        manager:update(c.dt)
        if timeline:getCurrentFrame() < before then
            passes = passes + 1
            check.eq(timeline:getCurrentFrame(), 0, what .. ": the restart")
            check.eq(heard["at 35"], passes, what .. ": the last frame before the end, once a pass")
            check.eq(heard["at 0"], passes + 1, what .. ": the start, once a pass")
            check.eq(heard["at 36"], nil, what .. ": the end frame is the next start")
        end
        if passes == 3 then
            break
        end
    end
    check.eq(passes, 3, what .. ": three passes")
    looping:stopAllActions()
    scene:removeChild(looping)
end
