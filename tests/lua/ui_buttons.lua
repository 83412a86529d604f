-- The check box's and the slider's hand-written listeners: a tap at the view reaching the check
-- box's Lua function, their argument-count errors, and calls on a bad self.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()

-- A 100 x 50 check box centred at (200, 150), without pictures.
local box = ktui.CheckBox:create()
box:ignoreContentAdaptWithSize(false)
box:setContentSize({width = 100, height = 50})
box:setPosition({x = 200, y = 150})
scene:addChild(box)
local slider = ktui.Slider:create()
scene:addChild(slider)
step(1)

local tap = stage.tap

-- Taps select, then unselect; the click comes first, the listener gets the box and the event.
local calls = {}
box:addEventListener(function() calls[#calls + 1] = "first listener" end)
box:addEventListener(function(...)
    local sender, event = ...
    calls[#calls + 1] = tolua.type(sender) .. " " .. event .. " " .. select("#", ...)
    check.eq(sender, box, "the sender is the box")
end)
box:addClickEventListener(function() calls[#calls + 1] = "click" end)
tap(200, 150)
check.eq(box:isSelected(), true, "selected by the tap")
tap(200, 150)
check.eq(box:isSelected(), false, "unselected by the next")
check.eq(table.concat(calls, ", "), "click, ktui.CheckBox 0 2, click, ktui.CheckBox 1 2", "two taps")
tap(20, 20)
check.eq(#calls, 4, "a tap beside the box reaches nothing")

-- Argument counts, each with its exact text; none changes anything.
local f = function() end
check.errorTexts({
    {function() box:addEventListener() end,
     "'addEventListener' function of CheckBox has wrong number of arguments: 0, was expecting 1\n"},
    {function() box:addEventListener(f, f) end,
     "'addEventListener' function of CheckBox has wrong number of arguments: 2, was expecting 1\n"},
    {function() slider:addEventListener() end,
     "'addEventListener' function of Slider has wrong number of arguments: 0, was expecting 1\n"},
    {function() slider:addEventListener(f, f, f) end,
     "'addEventListener' function of Slider has wrong number of arguments: 3, was expecting 1\n"},
}, "count errors")

-- A bad self raises: nil, another class, a destroyed box.
local doomed = ktui.CheckBox:create()
step(1) -- nothing holds it: the frame's end destroys it
check.fails(function() doomed:addEventListener(f) end, "invalid 'self'", "a destroyed box")
check.fails(function() ktui.CheckBox.addEventListener(nil, f) end, "invalid 'self'", "nil self")
check.fails(function() ktui.CheckBox.addEventListener(slider, f) end, "invalid 'self'", "a slider as a box")
check.fails(function() ktui.Slider.addEventListener(box, f) end, "invalid 'self'", "a box as a slider")

-- The failed calls left the box's listener as it was.
calls = {}
tap(200, 150)
check.eq(table.concat(calls, ", "), "click, ktui.CheckBox 0 2", "the same listener")

scene:removeAllChildren()
step(1)
