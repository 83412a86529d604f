-- Listeners made and bound in Lua, fed by injected touches, keys, custom events and samples.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local dispatcher = director:getEventDispatcher()
local start = registry.functionCount()

-- One touch at a time: a true began claims the touch; the clone keeps swallowing and the two
-- functions under ids of its own.
local calls = {}
local oneByOne = kt.EventListenerTouchOneByOne:create()
oneByOne:setSwallowTouches(true)
oneByOne:registerScriptHandler(function(t, e) calls[#calls + 1] = "began " .. tolua.type(t); return true end, 40)
oneByOne:registerScriptHandler(function(t, e) calls[#calls + 1] = "ended " .. tolua.type(e) end, 42)
check.eq(registry.functionCount(), start + 2, "two functions held")
local copy = oneByOne:clone()
check.eq(tolua.type(copy), "kt.EventListenerTouchOneByOne", "clone class")
check.eq(copy:isSwallowTouches(), true, "clone keeps swallowing")
check.eq(registry.functionCount(), start + 4, "the clone holds its own ids")
dispatcher:addEventListenerWithFixedPriority(copy, 1)
touch("began", {1}, 10, 10)
touch("moved", {1}, 12, 10)
touch("ended", {1}, 12, 10)
check.eq(table.concat(calls, ","), "began kt.Touch,ended kt.EventTouch", "no moved callback on the clone")
dispatcher:removeEventListener(copy)

-- A began function that answers nothing does not claim.
calls = {}
local shy = kt.EventListenerTouchOneByOne:create()
shy:registerScriptHandler(function() calls[#calls + 1] = "began" end, 40)
shy:registerScriptHandler(function() calls[#calls + 1] = "ended" end, 42)
dispatcher:addEventListenerWithFixedPriority(shy, 1)
touch("began", {2}, 10, 10)
touch("ended", {2}, 10, 10)
check.eq(table.concat(calls, ","), "began", "unclaimed")
dispatcher:removeEventListener(shy)

-- All at once: a table of touches, then the event.
local lists = {}
local all = kt.EventListenerTouchAllAtOnce:create()
all:registerScriptHandler(function(touches, e) lists[#lists + 1] = #touches end, 44)
dispatcher:addEventListenerWithFixedPriority(all, 1)
touch("began", {3, 4}, 10, 10)
touch("ended", {3, 4}, 10, 10)
check.eq(lists[1], 2, "two touches in one table")
dispatcher:removeEventListener(all)

-- Keyboard: a type of another class binds nothing and keeps no function; a second function
-- for 39 replaces the first and gives its id back.
local keys = {}
local keyboard = kt.EventListenerKeyboard:create()
local held = registry.functionCount()
keyboard:registerScriptHandler(function() keys[#keys + 1] = "wrong" end, 40)
check.eq(registry.functionCount(), held, "type 40 on a keyboard keeps nothing")
keyboard:registerScriptHandler(function(code) keys[#keys + 1] = "first" end, 39)
keyboard:registerScriptHandler(function(code, e) keys[#keys + 1] = code end, 39)
check.eq(registry.functionCount(), held + 1, "the replaced function is given back")
dispatcher:addEventListenerWithFixedPriority(keyboard, 1)
key(18, true)
key(18, false)
check.eq(table.concat(keys, ","), "18", "released only, by the second function")
dispatcher:removeEventListener(keyboard)

-- Custom events by their own name, as kt.EventCustom.
local heard = {}
local custom = kt.EventListenerCustom:create("ping", function(e) heard[#heard + 1] = tolua.type(e) end)
dispatcher:addEventListenerWithFixedPriority(custom, 1)
dispatcher:dispatchCustomEvent("ping")
dispatcher:dispatchCustomEvent("pong")
check.eq(table.concat(heard, ","), "kt.EventCustom", "only its own name")
dispatcher:removeEventListener(custom)

-- Acceleration: the event and four numbers.
local got
local acc = kt.EventListenerAcceleration:create(function(...) got = {...} end)
dispatcher:addEventListenerWithFixedPriority(acc, 1)
accelerate(1, 2, 3, 4)
check.eq(select("#", unpack(got)), 5, "five arguments")
check.eq(got[5], 4, "timestamp last")
dispatcher:removeEventListener(acc)

-- Counts.
check.fails(function() kt.EventListenerKeyboard:create(1) end,
    "kt.EventListenerKeyboard:create has wrong number of arguments: 1, was expecting 0\n")
check.fails(function() keyboard:registerScriptHandler(print) end,
    "kt.EventListenerKeyboard:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n")
check.fails(function() kt.EventListenerCustom:create("x") end,
    "kt.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2\n")

-- Everything bound above dies with its listener (clones too): the count is back at its start.
step(2)
check.eq(registry.functionCount(), start, "every listener gives its functions back")
