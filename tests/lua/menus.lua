-- Menus and their items made from a script; font items laid out in a column, a row and a grid.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local win = director:getWinSize()

-- Font items take the class-wide font in force when they are made.
check.eq(kt.MenuItemFont:getFontName(), "Marker Felt", "default font")
check.eq(kt.MenuItemFont:getFontSize(), 32, "default size")
kt.MenuItemFont:setFontName("DejaVu Sans")
local play = kt.MenuItemFont:create("Play")
kt.MenuItemFont:setFontSize(20)
local options = kt.MenuItemFont:create("Options")
local quit = kt.MenuItemFont:create("Quit")
kt.MenuItemFont:setFontSize(32)
kt.MenuItemFont:setFontName("Marker Felt")
check.eq(tolua.type(play), "kt.MenuItemFont", "a font item")
check.eq(play:getFontSizeObj(), 32, "made at 32")
check.eq(options:getFontSizeObj(), 20, "made at 20")
check.eq(options:getFontNameObj(), "DejaVu Sans", "its own font name")
check.truthy(play:getContentSize().height > options:getContentSize().height, "32 is taller than 20")
check.eq(tolua.type(play:getLabel()), "kt.Label", "a system-font label")

local menu = kt.Menu:createWithArray({play, options, quit})
check.eq(tolua.type(menu), "kt.Menu", "a menu")
check.eq(menu:getChildrenCount(), 3, "three items")
scene:addChild(menu)
check.eq(menu:getPositionX(), win.width / 2, "centred")
check.eq(menu:getPositionY(), win.height / 2, "centred")

local items = {play, options, quit}
local function heights()
    local h = {}
    for i, item in ipairs(items) do
        h[i] = item:getContentSize().height * item:getScaleY()
    end
    return h
end

-- A column: first on top, centred on the menu's origin, 5 apart by default.
menu:alignItemsVertically()
local h = heights()
local y = (h[1] + h[2] + h[3] + 10) / 2
for i, item in ipairs(items) do
    check.eq(item:getPositionX(), 0, "column x " .. i)
    check.near(item:getPositionY(), y - h[i] / 2, "column y " .. i, 1e-3)
    y = y - h[i] - 5
end

-- A row with a padding of 12, first on the left; a scaled item counts at its scaled width.
quit:setScale(2)
menu:alignItemsHorizontallyWithPadding(12)
local w = {}
for i, item in ipairs(items) do
    w[i] = item:getContentSize().width * item:getScaleX()
end
local x = -(w[1] + w[2] + w[3] + 24) / 2
for i, item in ipairs(items) do
    check.near(item:getPositionX(), x + w[i] / 2, "row x " .. i, 1e-3)
    check.eq(item:getPositionY(), 0, "row y " .. i)
    x = x + w[i] + 12
end
quit:setScale(1)

-- A grid of rows 2 and 1: each row spread evenly across the window width.
menu:alignItemsInColumnsWithArray({2, 1})
check.near(play:getPositionX(), win.width / 3 - win.width / 2, "first row, left")
check.near(options:getPositionX(), 2 * win.width / 3 - win.width / 2, "first row, right")
check.near(quit:getPositionX(), 0, "second row, centred")
local rowHeight = math.floor(math.max(play:getContentSize().height, options:getContentSize().height))
local total = -5 + rowHeight + 5 + math.floor(quit:getContentSize().height) + 5
local top = (total - total % 2) / 2
check.near(play:getPositionY(), top - play:getContentSize().height / 2, "first row height")
check.near(quit:getPositionY(), top - rowHeight - 5 - quit:getContentSize().height / 2, "second row height")

-- Items made from a script can be enabled, selected and activated; a toggle cycles.
-- Scripts make a toggle from its first items (the hand-written create); more can be added.
local toggle = kt.MenuItemToggle:create(kt.MenuItemFont:create("On"))
toggle:addSubItem(kt.MenuItemFont:create("Off"))
check.eq(toggle:getSelectedIndex(), 0, "first shown")
toggle:activate()
check.eq(toggle:getSelectedIndex(), 1, "activation moves on")
toggle:activate()
check.eq(toggle:getSelectedIndex(), 0, "and wraps")
toggle:setSelectedIndex(5)
check.eq(toggle:getSelectedIndex(), 0, "an index past the end is ignored")

local sprite = kt.MenuItemSprite:create(kt.Node:create(), kt.Node:create(), kt.Node:create())
check.eq(sprite:getNormalImage():isVisible(), true, "normal shown")
sprite:setEnabled(false)
check.eq(sprite:isEnabled(), false, "disabled")
check.eq(sprite:getDisabledImage():isVisible(), true, "disabled look shown")

local image = kt.MenuItemImage:create("missing-normal.png", "missing-selected.png")
check.eq(image:getNormalImage(), nil, "an image that cannot be loaded leaves the look out")

local label = kt.MenuItemLabel:create(kt.Label:createWithSystemFont("x", "DejaVu Sans", 12))
label:setString("longer")
check.eq(label:getLabel():getString(), "longer", "text through the label")
label:setEnabled(false)
check.eq(label:getColor().r, 126, "disabled grey")

-- A class known by name, with no function of its own.
check.eq(type(kt.MenuItemAtlasFont), "table", "the class is there")
local own = 0
for name, value in pairs(kt.MenuItemAtlasFont) do
    if type(value) == "function" and not name:find("^__") and name ~= ".collector" then
        own = own + 1
    end
end
check.eq(own, 0, "no functions of its own")

menu:addChild(toggle)
step(2)
menu:removeFromParent()
step(1)
