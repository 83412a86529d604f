-- The text widgets' hand-written functions: the text field's listener, the edit box's script
-- handler fed by taps at the view, their argument-count errors, and calls on a bad self.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()

local tap = stage.tap

-- A 100 x 30 edit box with its corner at (20, 20), and a text field elsewhere.
local box = ktui.EditBox:create({width = 100, height = 30}, stage.fixtures .. "ui/solid-100x40.png", 0)
box:setAnchorPoint({x = 0, y = 0})
box:setPosition({x = 20, y = 20})
scene:addChild(box)
local field = ktui.TextField:create("name", "DejaVu Sans", 16)
field:setPosition({x = 300, y = 200})
scene:addChild(field)
step(1)

-- The handler gets each event's name and the box; a second function replaces the first.
local events = {}
box:registerScriptEditBoxHandler(function() events[#events + 1] = "first handler" end)
box:registerScriptEditBoxHandler(function(...)
    local name, sender = ...
    events[#events + 1] = name .. " " .. tolua.type(sender) .. " " .. select("#", ...)
    check.eq(sender, box, "the sender is the box")
end)
tap(50, 30)
check.eq(table.concat(events, ", "), "began ktui.EditBox 2", "a tap opens the box")
check.eq(box:getScriptEditBoxHandler() ~= 0, true, "the box holds the handler")

-- A tap on the text field ends the box's editing and attaches the field, reported next frame.
local fieldEvents = {}
field:addEventListener(function() fieldEvents[#fieldEvents + 1] = "first listener" end)
field:addEventListener(function(sender, kind)
    fieldEvents[#fieldEvents + 1] = tolua.type(sender) .. " " .. kind
end)
events = {}
local p = field:getParent():convertToWorldSpace({x = 300, y = 200})
tap(p.x, p.y)
check.eq(table.concat(events, ", "), "ended ktui.EditBox 2, return ktui.EditBox 2", "the box's end")
step(1)
check.eq(table.concat(fieldEvents, ", "), "ktui.TextField 0", "the field attached")

-- Unregistered, the box tells nobody.
box:unregisterScriptEditBoxHandler()
check.eq(box:getScriptEditBoxHandler(), 0, "no handler")
events = {}
tap(50, 30)
tap(200, 150)
check.eq(#events, 0, "no events without a handler")

-- Argument counts, each with its exact text (two blanks before "has" for the box).
local f = function() end
check.errorTexts({
    {function() field:addEventListener() end,
     "'addEventListener' function of TextField has wrong number of arguments: 0, was expecting 1\n"},
    {function() field:addEventListener(f, f) end,
     "'addEventListener' function of TextField has wrong number of arguments: 2, was expecting 1\n"},
    {function() box:registerScriptEditBoxHandler() end,
     "ktui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1\n"},
    {function() box:registerScriptEditBoxHandler(f, f) end,
     "ktui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 2, was expecting 1\n"},
    {function() box:unregisterScriptEditBoxHandler(f) end,
     "ktui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0\n"},
}, "count errors")

-- A bad self raises and changes nothing.
local doomed = ktui.EditBox:create({width = 50, height = 30}, stage.fixtures .. "ui/solid-100x40.png", 0)
local doomedField = ktui.TextField:create()
step(1) -- nothing holds them: the frame's end destroys both
check.fails(function() doomed:registerScriptEditBoxHandler(f) end, "invalid 'self'", "a destroyed box")
check.fails(function() doomed:unregisterScriptEditBoxHandler() end, "invalid 'self'", "a destroyed box")
check.fails(function() doomedField:addEventListener(f) end, "invalid 'self'", "a destroyed field")
check.fails(function() ktui.EditBox.registerScriptEditBoxHandler(nil, f) end, "invalid 'self'", "nil self")
check.fails(function() ktui.EditBox.registerScriptEditBoxHandler(field, f) end, "invalid 'self'", "a foreign self")
check.fails(function() ktui.TextField.addEventListener(box, f) end, "invalid 'self'", "a foreign self")

scene:removeAllChildren()
step(1)
