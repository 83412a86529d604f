-- The UI module's hand-written functions: widget listeners fed by taps at the view, layout
-- parameter margins, the focus listener, their argument-count errors, and calls on a destroyed self.
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()

-- A 100 x 50 image view centred at (200, 150), without a picture.
local view = ktui.ImageView:create()
view:ignoreContentAdaptWithSize(false)
view:setContentSize({width = 100, height = 50})
view:setPosition({x = 200, y = 150})
view:setTouchEnabled(true)
scene:addChild(view)
step(1)

local function tap(x, y)
    stage.tap(x, y, 2)
end

-- A second touch listener replaces the first; the click follows the ended touch.
local calls = {}
view:addTouchEventListener(function() calls[#calls + 1] = "first listener" end)
view:addTouchEventListener(function(sender, kind)
    calls[#calls + 1] = tolua.type(sender) .. " " .. kind
    check.eq(sender, view, "the sender is the view")
end)
view:addClickEventListener(function(...)
    local sender = ...
    calls[#calls + 1] = "click " .. tolua.type(sender) .. " " .. select("#", ...)
end)
tap(200, 150)
check.eq(table.concat(calls, ", "),
         "ktui.ImageView 0, ktui.ImageView 1, ktui.ImageView 2, click ktui.ImageView 1", "a tap")

-- Margins: fields left out read 0.
local parameter = ktui.LinearLayoutParameter:create()
parameter:retain()
parameter:setMargin({left = 7.5})
local margin = parameter:getMargin()
check.eq(string.format("%g %g %g %g", margin.left, margin.top, margin.right, margin.bottom), "7.5 0 0 0",
         "a left-only margin")
parameter:setMargin({left = 1, top = 2, right = 3, bottom = 4})
margin = parameter:getMargin()
check.eq(string.format("%g %g %g %g", margin.left, margin.top, margin.right, margin.bottom), "1 2 3 4", "all four")

-- Focus: a change to nothing passes the widget and nil; a clone calls the same function.
local listener = kt.EventListenerFocus:create()
check.eq(tolua.type(listener), "kt.EventListenerFocus", "create")
local focus = {}
listener:registerScriptHandler(function(...)
    focus[#focus + 1] = {n = select("#", ...), ...}
end)
local copy = listener:clone()
check.eq(tolua.type(copy), "kt.EventListenerFocus", "clone")
check.truthy(copy ~= listener, "a new listener")
local dispatcher = director:getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(listener, 1)
view:dispatchFocusEvent(nil, view)
check.eq(#focus, 1, "focus to the view")
check.eq(focus[1].n, 2, "two arguments")
check.eq(focus[1][1], nil, "none lost it")
check.eq(focus[1][2], view, "the view got it")
check.eq(view:isFocused(), true, "the view has the focus")
view:dispatchFocusEvent(view, nil)
check.eq(#focus, 2, "focus to nothing")
check.eq(focus[2].n, 2, "two arguments")
check.eq(focus[2][1], view, "the widget that lost the focus")
check.eq(focus[2][2], nil, "none got it")
-- The clone keeps its own id of the function after the first listener is gone.
dispatcher:removeEventListener(listener)
dispatcher:addEventListenerWithFixedPriority(copy, 1)
focus = {}
view:dispatchFocusEvent(nil, view)
check.eq(#focus, 1, "the clone's call")
check.eq(focus[1][2], view, "the view got it")
view:dispatchFocusEvent(view, nil)
dispatcher:removeEventListener(copy)
check.eq(tolua.type(kt.EventListenerFocus:create():clone()), "kt.EventListenerFocus",
         "a listener without a handler clones into a plain one")

-- Argument counts, each with its exact text; none changes anything.
local f = function() end
check.errorTexts({
    {function() view:addTouchEventListener() end,
     "'addTouchEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n"},
    {function() view:addTouchEventListener(f, f) end,
     "'addTouchEventListener' function of Widget has wrong number of arguments: 2, was expecting 1\n"},
    {function() view:addClickEventListener() end,
     "'addClickEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n"},
    {function() parameter:setMargin({}, {}) end,
     "'setMargin' function of LayoutParameter has wrong number of arguments: 2, was expecting 1\n"},
    {function() parameter:getMargin(1) end,
     "'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n"},
    {function() kt.EventListenerFocus:create(1) end,
     "kt.EventListenerFocus:create has wrong number of arguments: 1, was expecting 0\n"},
    {function() listener:registerScriptHandler() end,
     "kt.EventListenerFocus:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
    {function() listener:clone(1) end,
     "kt.EventListenerFocus:clone has wrong number of arguments: 1, was expecting 0\n"},
}, "count errors")

-- A destroyed self raises and changes nothing.
local doomed = ktui.ImageView:create()
local doomedParameter = ktui.LinearLayoutParameter:create()
step(1) -- nothing holds them: the frame's end destroys both
check.fails(function() doomed:addTouchEventListener(f) end, "invalid 'self'", "touch listener on a destroyed view")
check.fails(function() doomed:addClickEventListener(f) end, "invalid 'self'", "click listener on a destroyed view")
check.fails(function() doomedParameter:setMargin({left = 1}) end, "invalid 'self'", "a destroyed parameter")
check.fails(function() ktui.Widget.addTouchEventListener(nil, f) end, "invalid 'self'", "nil self")
check.fails(function() ktui.Widget.addTouchEventListener(parameter, f) end, "invalid 'self'", "a foreign self")

-- The failed calls left the view's listeners as they were.
calls = {}
tap(200, 150)
check.eq(table.concat(calls, ", "),
         "ktui.ImageView 0, ktui.ImageView 1, ktui.ImageView 2, click ktui.ImageView 1", "the same listeners")
margin = parameter:getMargin()
check.eq(string.format("%g %g %g %g", margin.left, margin.top, margin.right, margin.bottom), "1 2 3 4",
         "the same margin")

parameter:release()
scene:removeAllChildren()
step(1)
