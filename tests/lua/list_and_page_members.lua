-- A list's items and a page view's pages are exactly those of its children that it took as such,
-- however one leaves: through the list's own calls, or as a plain node (removeFromParent, its
-- parent's removeChild). A list then put inside an item that left it, emptied or cloned, works; a
-- list whose item model owns it takes a new model; a parallax node takes the plain forms of addChild.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local settle = stage.settle

local function gone(object, what)
    check.truthy(tolua.isnull(object), what .. " is freed")
end

local function widget(width)
    local w = ktui.Layout:create()
    w:setContentSize({width = width or 40, height = 20})
    return w
end

local function list(count)
    local view = ktui.ListView:create()
    view:setContentSize({width = 40, height = 60})
    for _ = 1, count do
        view:pushBackCustomItem(widget())
    end
    return view
end

local function pageView(count)
    local view = ktui.PageView:create()
    view:setContentSize({width = 40, height = 20})
    for _ = 1, count do
        view:addPage(widget())
    end
    return view
end

-- {name, make() -> view, members(view) -> its list of members, leave(view, member)}: the second
-- of three members leaves; the view keeps the other two, in order, and lays them out.
local leavings = {
    {"list item, removeFromParent", function() return list(3) end, function(v) return v:getItems() end,
     function(_, item) item:removeFromParent() end},
    {"list item, removeFromParent(false)", function() return list(3) end,
     function(v) return v:getItems() end, function(_, item) item:removeFromParent(false) end},
    {"list item, the inner container's removeChild", function() return list(3) end,
     function(v) return v:getItems() end, function(v, item) v:getInnerContainer():removeChild(item, true) end},
    {"list item, the inner container emptied", function() return list(3) end, function(v) return v:getItems() end,
     function(v) v:getInnerContainer():removeAllChildren() end, 0},
    {"list item, the list's removeChild", function() return list(3) end, function(v) return v:getItems() end,
     function(v, item) v:removeChild(item, true) end},
    {"page, removeFromParent", function() return pageView(3) end, function(v) return v:getPages() end,
     function(_, page) page:removeFromParent() end},
    {"page, the view's removeChild", function() return pageView(3) end, function(v) return v:getPages() end,
     function(v, page) v:removeChild(page, true) end},
    {"page, the view's removeAllChildren", function() return pageView(3) end, function(v) return v:getPages() end,
     function(v) v:removeAllChildren() end, 0},
}
local function leaveOne(row)
    local name, make, members, leave, left = row[1], row[2], row[3], row[4], row[5] or 2
    local view = make()
    scene:addChild(view)
    settle()
    local before = members(view)
    local leaving = before[2]
    leaving:retain()
    leave(view, leaving)
    local after = members(view)
    check.eq(#after, left, name .. ": members left")
    for _, member in ipairs(after) do
        check.truthy(member ~= leaving, name .. ": the one that left is no member")
        check.truthy(member:getParent() ~= nil, name .. ": every member is a child")
    end
    if left == 2 then
        check.eq(after[1], before[1], name .. ": the first stays first")
        check.eq(after[2], before[3], name .. ": the third comes second")
    end
    if view.getIndex then
        check.eq(view:getIndex(leaving), -1, name .. ": no index for the one that left")
    end
    step(1)
    view:removeFromParent()
    settle()
    gone(view, name .. ": the view")
    check.eq(leaving:getReferenceCount(), 1, name .. ": only the script holds the one that left")
    leaving:release()
end
for _, row in ipairs(leavings) do
    leaveOne(row)
end

-- The one that left later takes its old view in. Kept by the script, it leaves the view working:
-- emptied or cloned, the view has only its other members. Let go, it goes, and the view with it.
local followOns = {
    {"list emptied", function() return list(3) end, function(v) return v:getItems() end,
     function(v, name)
        v:removeAllItems()
        check.eq(#v:getItems(), 0, name .. ": no items")
     end},
    {"list cloned", function() return list(3) end, function(v) return v:getItems() end,
     function(v, name) check.eq(#v:clone():getItems(), 2, name .. ": the copy's items") end},
    {"page view emptied", function() return pageView(3) end, function(v) return v:getPages() end,
     function(v, name)
        v:removeAllPages()
        check.eq(#v:getPages(), 0, name .. ": no pages")
     end},
    {"page view cloned", function() return pageView(3) end, function(v) return v:getPages() end,
     function(v, name) check.eq(#v:clone():getPages(), 2, name .. ": the copy's pages") end},
}
local function followOn(row, keep)
    local make, members, use = row[2], row[3], row[4]
    local name = row[1] .. (keep and ", the one that left kept" or ", the one that left let go")
    local view = make()
    scene:addChild(view)
    settle()
    local leaving = members(view)[2]
    leaving:retain()
    leaving:removeFromParent()
    view:retain()
    view:removeFromParent()
    leaving:addChild(view)
    view:release()
    if not keep then
        leaving:release()
    end
    if not tolua.isnull(view) then
        check.truthy(keep, name .. ": nothing but the one that left holds the view")
        use(view, name)
        check.eq(view:getParent(), leaving, name .. ": the view stays inside the one that left")
    end
    if keep then
        leaving:release()
    end
    settle()
    gone(leaving, name .. ": the one that left")
    gone(view, name .. ": the view inside it")
end
for _, row in ipairs(followOns) do
    followOn(row, true)
    followOn(row, false)
end

-- An item that leaves in its own enter handler, pushed into a running list, is no item.
do
    local view = list(1)
    scene:addChild(view)
    settle()
    local item = widget()
    item:registerScriptHandler(function(what)
        if what == "enter" then
            item:removeFromParent()
        end
    end)
    item:retain()
    view:pushBackCustomItem(item)
    check.eq(#view:getItems(), 1, "an item that left on entering: items")
    check.eq(view:getIndex(item), -1, "an item that left on entering: no index")
    step(1)
    view:removeFromParent()
    item:release()
    settle()
    gone(item, "the item that left on entering")
    gone(view, "its list")
end

-- ---- a new item model for a list its old model owns --------------------------------------------

local function newModel(frames)
    local name = frames == 0 and "in the frame it was made" or "a frame later"
    local old, new = widget(), widget(30)
    local view = list(1)
    view:setItemModel(old)
    old:addChild(view)
    new:retain()
    if frames > 0 then
        settle()
    end
    -- Only the list holds the old model, and only the old model holds the list.
    view:setItemModel(new)
    settle()
    gone(old, name .. ": the old model")
    gone(view, name .. ": the list it owned")
    check.eq(new:getReferenceCount(), 1, name .. ": the new model is the script's again")
    new:release()
end
newModel(0)
newModel(1)

do
    local view = list(0)
    scene:addChild(view)
    view:setItemModel(widget(30))
    view:setItemModel(widget(50))
    view:pushBackDefaultItem()
    check.eq(view:getItem(0):getContentSize().width, 50, "the default item is a copy of the new model")
    view:removeFromParent()
    settle()
end

-- ---- a parallax node's plain addChild --------------------------------------------------------------

-- The plain forms are the node's: they add with the name or tag form, which a parallax node takes
-- only with a ratio and an offset; they are refused and the child stays out.
do
    local parallax = kt.ParallaxNode:create()
    scene:addChild(parallax)
    local forms = {
        {"addChild(node)", function(node) return parallax:addChild(node) end},
        {"addChild(node, z)", function(node) return parallax:addChild(node, 2) end},
        {"addChild(node, z, tag)", function(node) return parallax:addChild(node, 2, 7) end},
        {"addChild(node, z, name)", function(node) return parallax:addChild(node, 2, "n") end},
    }
    for _, form in ipairs(forms) do
        local node = kt.Node:create()
        node:setPosition(5, 6)
        check.eq(check.errorText(form[2], node), "kt.ParallaxNode:addChild: a parallax child needs its ratio and "
            .. "offset; use addChild(child, zOrder, ratio, offset)", "parallax " .. form[1] .. ": refused")
        check.eq(node:getParent(), nil, "parallax " .. form[1] .. ": the child stays out")
        check.eq(parallax:getChildrenCount(), 0, "parallax " .. form[1] .. ": no child")
        check.eq(node:getPositionX(), 5, "parallax " .. form[1] .. ": the child is not placed")
    end
    -- With a ratio and an offset the child goes in, placed by the rule.
    local node = kt.Node:create()
    parallax:setPosition(10, 0)
    parallax:addChild(node, 1, {x = 0.5, y = 1}, {x = 3, y = 4})
    check.eq(node:getParent(), parallax, "parallax with a ratio: the child is in")
    check.eq(node:getPositionX(), 3 + 10 * 0.5 - 10, "parallax with a ratio: placed by the rule")
    parallax:removeFromParent()
    settle()
    gone(parallax, "the parallax node")
end
