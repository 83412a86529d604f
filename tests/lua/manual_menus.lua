-- Menus and items built from argument lists, tap handlers run by injected touches, grid layouts
-- from counts, and the handler registry back at its start once everything is gone.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local win = director:getWinSize()
local start = registry.functionCount()

local function box(w, h)
    local node = kt.Node:create()
    node:setContentSize(w, h)
    return node
end

-- Items without native callbacks; the script binds a tap handler afterwards.
local look = box(100, 40)
local item = kt.MenuItemSprite:create(look, box(100, 40))
check.eq(tolua.type(item), "kt.MenuItemSprite", "a sprite item")
check.eq(item:getNormalImage(), look, "its normal look")
check.eq(item:getDisabledImage(), nil, "no disabled look")
check.eq(kt.MenuItemSprite:create(box(1, 1), box(1, 1), nil):getDisabledImage(), nil, "nil is no disabled look")
local disabled = box(3, 3)
check.eq(kt.MenuItemSprite:create(box(1, 1), box(1, 1), disabled):getDisabledImage(), disabled, "a disabled look")
item:setTag(12)

local menu = kt.Menu:create(item, 5, "skipped", kt.Node:create())
check.eq(tolua.type(menu), "kt.Menu", "a menu")
check.eq(menu:getChildrenCount(), 1, "only menu items are taken")
scene:addChild(menu)
step(1)

-- A tap at the centre activates the item: the handler gets the tag and the item.
local taps = {}
item:registerScriptTapHandler(function(tag, sender)
    taps[#taps + 1] = {tag, sender}
end)
check.eq(registry.functionCount(), start + 1, "one function kept")
local function tap()
    touch("began", {1}, win.width / 2, win.height / 2)
    touch("ended", {1}, win.width / 2, win.height / 2)
end
tap()
check.eq(#taps, 1, "one tap")
check.eq(taps[1][1], 12, "the tag")
check.eq(taps[1][2], item, "the item")
check.eq(tolua.type(taps[1][2]), "kt.MenuItemSprite", "by its own class")

-- A second handler replaces the first and gives its id back; unregistering stops the calls.
local second = 0
item:registerScriptTapHandler(function() second = second + 1 end)
check.eq(registry.functionCount(), start + 1, "the first function given back")
tap()
check.eq(#taps, 1, "the first handler no longer runs")
check.eq(second, 1, "the second one does")
item:unregisterScriptTapHandler()
check.eq(registry.functionCount(), start, "unregistered")
tap()
check.eq(second, 1, "nothing runs after unregistering")

-- Item kinds from their argument forms.
check.eq(tolua.type(kt.MenuItemImage:create()), "kt.MenuItemImage", "an image item without images")
check.eq(tolua.type(kt.MenuItemImage:create("a.png", "b.png")), "kt.MenuItemImage", "two images")
check.eq(tolua.type(kt.MenuItemImage:create("a.png", "b.png", "c.png")), "kt.MenuItemImage", "three images")
local font = kt.MenuItemFont:create("Play")
check.eq(tolua.type(font), "kt.MenuItemFont", "a font item")
check.eq(font:getLabel():getString(), "Play", "its text")
local label = kt.Label:createWithSystemFont("Quit", "DejaVu Sans", 12)
local labelItem = kt.MenuItemLabel:create(label)
check.eq(labelItem:getLabel(), label, "a label item")

-- A toggle takes menu items only and shows the first.
local toggle = kt.MenuItemToggle:create(kt.MenuItemFont:create("on"), 7, kt.Node:create(), kt.MenuItemFont:create("off"))
check.eq(#toggle:getSubItems(), 2, "two sub-items")
check.eq(toggle:getSelectedIndex(), 0, "the first is selected")
check.eq(toggle:getSelectedItem():getLabel():getString(), "on", "the first shows")

-- An empty menu, and the grid layouts from counts: the same places as the array forms.
check.eq(kt.Menu:create():getChildrenCount(), 0, "an empty menu")
local function grid()
    local a, b, c = kt.MenuItemFont:create("A"), kt.MenuItemFont:create("BB"), kt.MenuItemFont:create("CCC")
    return kt.Menu:create(a, b, c), {a, b, c}
end
local function places(items)
    local out = {}
    for i, it in ipairs(items) do
        out[i] = string.format("%.3f,%.3f", it:getPositionX(), it:getPositionY())
    end
    return table.concat(out, " ")
end
local m1, i1 = grid()
local m2, i2 = grid()
m1:alignItemsInColumns(2, 1)
m2:alignItemsInColumnsWithArray({2, 1})
check.eq(places(i1), places(i2), "columns from counts")
check.truthy(i1[1]:getPositionX() < i1[2]:getPositionX(), "the first row holds two")
m1:alignItemsInRows(1, 2)
m2:alignItemsInRowsWithArray({1, 2})
check.eq(places(i1), places(i2), "rows from counts")

-- Errors, each before any effect.
local cases = {
    {function() kt.MenuItemImage:create("a.png") end, "kt.MenuItemImage:create has wrong number of arguments: 1, was expecting 0\n"},
    {function() kt.MenuItemImage:create("a", "b", "c", "d") end, "kt.MenuItemImage:create has wrong number of arguments: 4, was expecting 0\n"},
    {function() kt.MenuItemLabel:create() end, "kt.MenuItemLabel:create has wrong number of arguments: 0, was expecting 1\n"},
    {function() kt.MenuItemFont:create("a", "b") end, "kt.MenuItemFont:create has wrong number of arguments: 2, was expecting 1\n"},
    {function() kt.MenuItemSprite:create(box(1, 1)) end, "kt.MenuItemSprite:create has wrong number of arguments: 1, was expecting 3\n"},
    {function() kt.MenuItemToggle:create() end, "kt.MenuItemToggle:create has wrong number of arguments: 0, was expecting 1\n"},
    {function() kt.Menu.create() end, "create wrong number of arguments: -1, was expecting 0\n"},
    {function() menu:alignItemsInRows() end, "'alignItemsInRows' has wrong number of arguments in tolua_kite_Menu_alignItemsInRows: 0, was expecting 1\n"},
    {function() menu:alignItemsInColumns() end, "'alignItemsInColumns' has wrong number of arguments in tolua_kite_Menu_alignItemsInColumns: 0, was expecting 1\n"},
    {function() item:registerScriptTapHandler() end, "kt.MenuItem:registerScriptTapHandler has wrong number of arguments: 0, was expecting 1\n"},
    {function() item:unregisterScriptTapHandler(1) end, "kt.MenuItem:unregisterScriptTapHandler has wrong number of arguments: 1, was expecting 0\n"},
    -- Object arguments are checked: nil, a non-node or a destroyed node never reach the items.
    {function() kt.MenuItemLabel:create(nil) end, "invalid arguments in function 'tolua_kite_MenuItemLabel_create'"},
    {function() kt.MenuItemSprite:create(box(1, 1), nil) end, "invalid arguments in function 'tolua_kite_MenuItemSprite_create'"},
    {function() kt.MenuItemSprite:create(box(1, 1), kt.DelayTime:create(1)) end, "invalid arguments in function 'tolua_kite_MenuItemSprite_create'"},
    {function() kt.MenuItem.registerScriptTapHandler(kt.Node:create(), print) end, "invalid 'self' in function 'tolua_kite_MenuItem_registerScriptTapHandler'"},
    {function() kt.Menu.alignItemsInRows(nil, 1) end, "invalid 'self' in function 'tolua_kite_Menu_alignItemsInRows'"},
}
check.errorTexts(cases, "menu errors")
check.eq(registry.functionCount(), start, "failed calls keep no function")

-- A handler bound to an item that dies is given back with it.
kt.MenuItemFont:create("doomed"):registerScriptTapHandler(function() end)
check.eq(registry.functionCount(), start + 1, "bound")
step(1)
check.eq(registry.functionCount(), start, "given back with the item")
