-- Layer touch, keypad and accelerometer switches, with touches, keys and samples injected at the
-- view and the director's dispatcher.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local function gl(x, y)
    local p = director:convertToGL({x = x, y = y})
    return p.x, p.y
end

-- Never touched: the readers give no value.
local layer = kt.Layer:create()
scene:addChild(layer)
check.eq(select("#", layer:isTouchEnabled()), 0, "isTouchEnabled without switches")
check.eq(select("#", layer:getTouchMode()), 0, "getTouchMode without switches")
check.eq(select("#", layer:isSwallowsTouches()), 0, "isSwallowsTouches without switches")

-- One touch at a time, claimed by a true result: moved and ended follow.
local calls = {}
local claim = true
layer:registerScriptTouchHandler(function(name, x, y)
    calls[#calls + 1] = {name, x, y}
    return claim
end)
check.eq(layer:getTouchMode(), 1, "one by one")
check.eq(layer:isSwallowsTouches(), true, "swallows by default")
check.eq(layer:isTouchEnabled(), false, "registering does not switch touch on")
touch("began", {1}, 30, 40)
check.eq(#calls, 0, "nothing before setTouchEnabled")
touch("ended", {1}, 30, 40)
layer:setTouchEnabled(true)
touch("began", {1}, 30, 40)
touch("moved", {1}, 50, 60)
touch("ended", {1}, 50, 60)
check.eq(#calls, 3, "began, moved, ended")
local bx, by = gl(30, 40)
check.near(calls[1][2], bx, "gl x")
check.near(calls[1][3], by, "gl y")
check.eq(calls[2][1] .. calls[3][1], "movedended", "the claimed touch goes on")
-- Unclaimed: only began.
calls, claim = {}, false
touch("began", {2}, 5, 5)
touch("ended", {2}, 5, 5)
check.eq(#calls, 1, "an unclaimed touch ends at began")

-- All at once: a flat table x, y, id per touch.
calls = {}
layer:setTouchMode(0)
check.eq(layer:getTouchMode(), 0, "all at once")
touch("began", {4, 5}, 10, 20)
touch("ended", {4, 5}, 10, 20)
check.eq(#calls, 2, "began and ended")
local flat = calls[1][2]
check.eq(type(flat), "table", "one table")
check.eq(#flat, 6, "three entries per touch")
local x1, y1 = gl(10, 20)
local x2 = gl(20, 20)
check.near(flat[1], x1, "x1")
check.near(flat[2], y1, "y1")
-- The touch ids are the view's own slots: numbers, one per touch.
check.eq(type(flat[3]), "number", "id1")
check.truthy(flat[3] ~= flat[6], "two ids")
check.near(flat[4], x2, "x2")
layer:setTouchMode(2)
check.eq(layer:getTouchMode(), 2, "any other mode is one by one")

-- Off removes the listener; back on builds one from the stored settings.
calls, claim = {}, true
layer:setTouchEnabled(false)
check.eq(layer:isTouchEnabled(), false, "off")
touch("began", {6}, 1, 1)
touch("ended", {6}, 1, 1)
check.eq(#calls, 0, "nothing while off")
layer:setTouchEnabled(true)
touch("began", {7}, 1, 1)
touch("ended", {7}, 1, 1)
check.eq(#calls, 2, "back on")
-- Unregistering leaves the flag set and stops the calls.
calls = {}
layer:unregisterScriptTouchHandler()
check.eq(layer:isTouchEnabled(), true, "flag kept")
touch("began", {8}, 1, 1)
touch("ended", {8}, 1, 1)
check.eq(#calls, 0, "unregistered")

-- A fixed priority of -5 hears the touch before a scene-graph layer on top of it, and claims it.
local order = {}
local low = kt.Layer:create()
local top = kt.Layer:create()
scene:addChild(low)
scene:addChild(top, 10)
low:registerScriptTouchHandler(function(name) order[#order + 1] = "priority " .. name; return true end, false, -5)
top:registerScriptTouchHandler(function(name) order[#order + 1] = "top " .. name; return true end)
low:setTouchEnabled(true)
top:setTouchEnabled(true)
touch("began", {9}, 15, 15)
touch("ended", {9}, 15, 15)
check.eq(table.concat(order, ","), "priority began,priority ended", "priority -5 first, and it swallows")
low:setTouchEnabled(false)
top:setTouchEnabled(false)

-- Keypad: pressing sends nothing, releasing key 7 sends "backClicked".
local keys = {}
layer:registerScriptKeypadHandler(function(name) keys[#keys + 1] = name end)
layer:setKeyboardEnabled(true)
check.eq(layer:isKeyboardEnabled(), true, "keyboard on")
key(7, true)
check.eq(#keys, 0, "pressing sends nothing")
key(7, false)
key(18, false)
check.eq(table.concat(keys, ","), "backClicked,menuClicked", "released keys")
layer:setKeyboardEnabled(false)
key(7, false)
check.eq(#keys, 2, "keyboard off")

-- Accelerometer samples as four numbers.
local samples = {}
layer:registerScriptAccelerateHandler(function(...) samples[#samples + 1] = {...} end)
layer:setAccelerometerEnabled(true)
layer:setAccelerometerInterval(0.5)
accelerate(0.5, -1, 2, 7)
check.eq(#samples, 1, "one sample")
check.eq(#samples[1], 4, "four numbers")
check.eq(samples[1][2], -1, "y")
check.eq(samples[1][4], 7, "timestamp")
layer:unregisterScriptAccelerateHandler()
accelerate(0, 0, 0, 8)
check.eq(#samples, 1, "unregistered")
layer:setAccelerometerEnabled(false)

-- Counts, and a user object a script set is never taken for the switches.
check.fails(function() layer:setTouchEnabled() end,
    "kt.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1\n", "count")
check.fails(function() layer:registerScriptTouchHandler(print, true, 0, true, 1) end,
    "kt.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1\n", "five")
local foreign = kt.Layer:create()
foreign:setUserObject(kt.Node:create())
check.eq(select("#", foreign:isTouchEnabled()), 0, "a foreign user object reads as no switches")
check.fails(function() foreign:setTouchEnabled(true) end, "user object is not its input switches", "no write")
check.fails(function() kt.Layer.setTouchEnabled(kt.Node:create(), true) end, "invalid 'self'", "a plain node")
