-- Labels of every kind made and driven from a script.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local fonts = here .. "../fixtures/fonts/"
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)

-- The four kinds (0 TrueType, 1 bitmap font, 2 char map, 3 system font).
local system = kt.Label:createWithSystemFont("System", "DejaVu Sans", 20)
check.eq(tolua.type(system), "kt.Label", "a label")
check.eq(system:getFontKind(), 3, "system font")
check.truthy(system:getContentSize().width > 0, "the system font measures its text")

local ttf = kt.Label:createWithTTF("TrueType", sans, 24)
check.eq(ttf:getFontKind(), 0, "TrueType from a file and a size")
local described = kt.Label:createWithTTF({fontFilePath = sans, fontSize = 18, outlineSize = 2}, "Outlined")
check.eq(described:getFontKind(), 0, "TrueType from a description")
check.eq(described:getLabelEffectType(), 1, "an outline in the description")
check.eq(described:getTTFConfig().outlineSize, 2, "the description read back")

local bitmap = kt.Label:createWithBMFont(fonts .. "boxes.fnt", "AB")
check.eq(bitmap:getFontKind(), 1, "bitmap font")
check.eq(bitmap:getContentSize().width, 20, "two boxes of 10")

local map = kt.Label:createWithCharMap(fonts .. "digits.plist")
check.eq(map:getFontKind(), 2, "char map")
-- A number reads as its text; a table is no text.
map:setString(5)
check.eq(map:getString(), "5", "setString(5)")
check.eq(map:getContentSize().width, 16, "one cell")
check.fails(function() map:setString({}) end, "invalid arguments in function 'lua_kite_Label_setString'")

check.eq(kt.Label:createWithBMFont(fonts .. "missing.fnt", "x"), nil, "a missing font gives nil")
check.eq(kt.Label:createWithTTF("x", fonts .. "missing.ttf", 12), nil, "a missing TrueType file gives nil")

-- Effects.
ttf:enableShadow({r = 0, g = 0, b = 0, a = 255}, {width = 2, height = -2}, 0)
check.truthy(ttf:isShadowEnabled(), "shadow on")
ttf:enableOutline({r = 0, g = 0, b = 255, a = 255}, 2)
check.eq(ttf:getLabelEffectType(), 1, "outline")
ttf:enableGlow({r = 255, g = 255, b = 0, a = 255})
check.eq(ttf:getLabelEffectType(), 3, "glow")
check.truthy(ttf:isDistanceFieldEnabled(), "glow draws from a distance field")
ttf:disableEffect()
check.eq(ttf:getLabelEffectType(), 0, "plain again")
check.eq(ttf:isShadowEnabled(), false, "no shadow")

-- Line counts and wrapping.
bitmap:setString("A\nB")
check.eq(bitmap:getStringNumLines(), 2, "two lines")
bitmap:setString("A\n")
check.eq(bitmap:getStringNumLines(), 1, "a trailing line feed adds none")
bitmap:setString("AB CD")
bitmap:setMaxLineWidth(30)
check.eq(bitmap:getStringNumLines(), 2, "wrapped at the space")
bitmap:setDimensions(200, 0)
bitmap:setHorizontalAlignment(2)
check.eq(bitmap:getContentSize().width, 200, "the box width")

-- The char-map label of old, whose create keeps the name _create.
local counter = kt.LabelAtlas:_create("123", fonts .. "digits.plist")
check.eq(tolua.type(counter), "kt.LabelAtlas", "a char-map label")
counter:setString(42)
check.eq(counter:getString(), "42", "numbers as text")
check.eq(counter:getContentSize().width, 32, "two cells")
check.eq(kt.LabelAtlas:_create("1", fonts .. "missing.plist"), nil, "a missing list gives nil")

for _, label in ipairs({system, ttf, described, bitmap, map, counter}) do
    scene:addChild(label)
end
step(2)
check.eq(map:getString(), "5", "still there after drawing")
