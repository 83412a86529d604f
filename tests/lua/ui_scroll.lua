-- The scroll, list and page views' listeners: a list reports its scroll events and its item
-- events to separate functions; the listeners' argument-count errors and calls on a bad self.
local check = require "support.check"

local director = kt.Director:getInstance()
local scheduler = director:getScheduler()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

-- A 100 x 150 list at (100, 100) with bounce, of four 100 x 50 rows, each holding a touchable
-- 60 x 30 picture at its middle.
local list = ktui.ListView:create()
list:setContentSize({width = 100, height = 150})
list:setPosition({x = 100, y = 100})
list:setBounceEnabled(true)
for _ = 1, 4 do
    local row = ktui.Layout:create()
    row:setContentSize({width = 100, height = 50})
    local inside = ktui.ImageView:create()
    inside:ignoreContentAdaptWithSize(false)
    inside:setContentSize({width = 60, height = 30})
    inside:setPosition({x = 50, y = 25})
    inside:setTouchEnabled(true)
    row:addChild(inside)
    list:pushBackCustomItem(row)
end
scene:addChild(list)
step(1)

local scroll, items = {}, {}
list:addScrollViewEventListener(function(sender, event)
    check.eq(tolua.type(sender), "ktui.ListView", "the scroll event's sender")
    scroll[#scroll + 1] = event
end)
list:addEventListener(function(sender, event)
    check.eq(sender, list, "the item event's sender")
    items[#items + 1] = event
end)

local function at(x, y)
    return director:convertToUI({x = x, y = y})
end

-- A tap on the second row's picture: item events only.
local p = at(150, 175)
touch("began", {1}, p.x, p.y)
touch("ended", {1}, p.x, p.y)
check.eq(table.concat(items, " "), "0 1", "a tap starts and ends the selection")
check.eq(#scroll, 0, "a tap scrolls nothing")
check.eq(list:getCurSelectedIndex(), 1, "the second row")

-- Pulled down 100 points from the same picture: the list takes the drag over, follows it until its
-- top is a third of the way in, and on release springs back.
items = {}
touch("began", {1}, p.x, p.y)
for i = 1, 5 do
    local q = at(150, 175 - 20 * i)
    touch("moved", {1}, q.x, q.y)
end
local q = at(150, 75)
touch("ended", {1}, q.x, q.y)
for _ = 1, 5 do
    scheduler:update(0.05)
end
check.eq(table.concat(scroll, " "), "4 4 4 0 4 0 4 0 0 5", "scrolling, to top, bounce top")
check.eq(table.concat(items, " "), "0", "the drag took the row's end away")
check.near(list:getInnerContainer():getPositionY(), -50, "back in place", 1e-3)

-- A page view reports its turn; a scroll view its steps.
local pages = ktui.PageView:create()
pages:setContentSize({width = 100, height = 100})
pages:addPage(ktui.Layout:create())
pages:addPage(ktui.Layout:create())
scene:addChild(pages)
step(1)
local turned = {}
pages:addEventListener(function(sender, event) turned[#turned + 1] = tolua.type(sender) .. " " .. event end)
pages:scrollToPage(1)
for _ = 1, 5 do
    scheduler:update(0.05)
end
check.eq(table.concat(turned, ", "), "ktui.PageView 0", "one turn")

local view = ktui.ScrollView:create()
view:setContentSize({width = 100, height = 100})
view:setInnerContainerSize({width = 100, height = 300})
scene:addChild(view)
local steps = {}
view:addEventListener(function(sender, event)
    check.eq(sender, view, "the scroll view")
    steps[#steps + 1] = event
end)
view:scrollToBottom(0, false)
check.eq(#steps, 0, "a jump reports nothing")
check.near(view:getInnerContainer():getPositionY(), 0, "at the bottom")
view:scrollToTop(0.1, false)
scheduler:update(0.05)
check.eq(table.concat(steps, " "), "4", "one step")

-- Argument counts, each with its exact text.
local f = function() end
check.errorTexts({
    {function() view:addEventListener() end,
     "'addEventListener' function of ScrollView has wrong number of arguments: 0, was expecting 1\n"},
    {function() view:addEventListener(f, f) end,
     "'addEventListener' function of ScrollView has wrong number of arguments: 2, was expecting 1\n"},
    {function() list:addEventListener() end,
     "'addEventListener' function of ListView has wrong number of arguments: 0, was expecting 1\n"},
    {function() list:addScrollViewEventListener(f, 1) end,
     "'addScrollViewEventListener' function of ListView has wrong number of arguments: 2, was expecting 1\n"},
    {function() pages:addEventListener() end,
     "'addEventListener' function of PageView has wrong number of arguments: 0, was expecting 1\n"},
}, "count errors")

-- A bad self raises and reaches no view.
local doomed = ktui.PageView:create()
step(1) -- nothing holds it: the frame's end destroys it
check.fails(function() doomed:addEventListener(f) end, "invalid 'self'", "a destroyed page view")
check.fails(function() ktui.ScrollView.addEventListener(nil, f) end, "invalid 'self'", "nil self")
check.fails(function() ktui.ListView.addScrollViewEventListener(view, f) end, "invalid 'self'",
            "a scroll view is no list")
check.fails(function() ktui.ListView.addEventListener(pages, f) end, "invalid 'self'", "a foreign self")

-- The failed calls left the listeners as they were.
scroll, items = {}, {}
touch("began", {1}, p.x, p.y)
touch("ended", {1}, p.x, p.y)
check.eq(table.concat(items, " "), "0 1", "the same item listener")
check.eq(#scroll, 0, "and the same scroll listener")

scene:removeAllChildren()
step(1)
