-- A listener added at fixed priority 0 is refused with an error, between events and inside a
-- handler, its own included: 0 is where listeners ordered by their node stand. The refused add
-- changes nothing, and the listener may be added at another priority and then hears each event once.
local check = require "support.check"
local stage = require "support.stage"

local director = stage.start()
local dispatcher = director:getEventDispatcher()

local ZERO = "kt.EventDispatcher:addEventListenerWithFixedPriority: priority 0 belongs to scene-graph listeners; "
    .. "give a fixed priority other than 0"

local function fire()
    dispatcher:dispatchCustomEvent("zero_probe")
end

-- Each case: {name, the work, given the probe and a place for the error; nil, or a function that
-- the marker's handler runs on the first event it hears}.
local cases = {
    {"a new listener between events", function(probe, seen)
        seen.text = check.errorText(function() dispatcher:addEventListenerWithFixedPriority(probe, 0) end)
    end},
    {"a listener taken out, between events", function(probe, seen)
        dispatcher:addEventListenerWithFixedPriority(probe, 3)
        fire()
        dispatcher:removeEventListener(probe)
        seen.text = check.errorText(function() dispatcher:addEventListenerWithFixedPriority(probe, 0) end)
    end},
    {"a listener that takes itself out in its handler and adds itself again at 0", function(probe, seen)
        dispatcher:addEventListenerWithFixedPriority(probe, 3)
        seen.onProbe = function()
            dispatcher:removeEventListener(probe)
            seen.text = check.errorText(function() dispatcher:addEventListenerWithFixedPriority(probe, 0) end)
        end
        fire()
    end},
    {"a new listener added in another's handler", function(probe, seen)
        seen.onMarker = function()
            seen.text = check.errorText(function() dispatcher:addEventListenerWithFixedPriority(probe, 0) end)
        end
        fire()
    end},
}

for _, case in ipairs(cases) do
    local name, work = case[1], case[2]
    local seen = {}
    local heard = {}
    -- A listener that logs its tag and runs, once, the work the case left under key.
    local function listener(tag, key)
        return kt.EventListenerCustom:create("zero_probe", function()
            heard[#heard + 1] = tag
            local once = seen[key]
            seen[key] = nil
            if once then
                once()
            end
        end)
    end
    local probe = listener("probe", "onProbe")
    probe:retain()
    local marker = listener("marker", "onMarker")
    dispatcher:addEventListenerWithFixedPriority(marker, 5)

    check.eq(check.errorText(work, probe, seen), nil, name .. ": the script's own calls go through")
    check.eq(seen.text, ZERO, name)
    check.eq(probe:isRegistered(), false, name .. ": the probe is not registered")
    heard = {}
    fire()
    fire()
    check.eq(table.concat(heard, ","), "marker,marker", name .. ": the probe hears nothing")
    dispatcher:addEventListenerWithFixedPriority(probe, 2)
    heard = {}
    fire()
    fire()
    check.eq(table.concat(heard, ","), "probe,marker,probe,marker", name .. ": added at 2, it hears each event once")

    dispatcher:removeEventListener(probe)
    dispatcher:removeEventListener(marker)
    probe:release()
    stage.settle()
end
