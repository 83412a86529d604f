-- Sizes no screen or GL can use, as a game's arithmetic may hand them over (a division by zero, a
-- count that overflowed): each is turned down before anything is allocated for it, with one line
-- saying why. A setter or a drawing call raises that as the script's error and changes nothing; a
-- create answers nil. Each case is quick and asks for no gigabytes.
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
-- 16 x 16, all white.
local white = stage.fixtures .. "sprites/b.png"
local blue = {r = 0, g = 0, b = 255, a = 255}
local red = {r = 1, g = 0, b = 0, a = 1}

-- The colour the last frame left at scene point (x, y).
local function pixel(x, y)
    local rgba = gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4)
    return string.format("%d,%d,%d", rgba[1], rgba[2], rgba[3])
end

local function outlined()
    local label = kt.Label:createWithTTF("Outlined", sans, 24)
    label:enableOutline(blue, 2)
    scene:addChild(label)
    return label
end

-- A drawing node at (100.5, 100.5), so that a line through its origin covers whole pixels.
local function canvas()
    local node = kt.DrawNode:create()
    node:setPosition(100.5, 100.5)
    scene:addChild(node)
    return node
end

-- The drawing a curve left at (105, 100), five pixels right of its node's origin.
local function drawn(node)
    step(1)
    local colour = pixel(105, 100)
    node:removeFromParent()
    return colour
end

-- ---- Setters and drawing calls: the error, and nothing changed --------------------------------------

-- {name, the object, the call, the exact error, what must hold of the object afterwards}.
local rows = {
    {"an outline of 1e9", outlined, function(label) label:enableOutline(blue, 1e9) end,
     "kt.Label:enableOutline: an outline of 1000000000 pixels is wider than a label draws; use at most 256",
     function(label)
         check.eq(label:getTTFConfig().outlineSize, 2, "the outline kept")
         label:removeFromParent()
     end},
    {"an outline one past the widest", outlined, function(label) label:enableOutline(blue, 257) end,
     "kt.Label:enableOutline: an outline of 257 pixels is wider than a label draws; use at most 256",
     function(label)
         check.eq(label:getTTFConfig().outlineSize, 2, "the outline kept")
         label:removeFromParent()
     end},
    {"a system font's outline of 1e9",
     function() return kt.Label:createWithSystemFont("System", "DejaVu Sans", 20) end,
     function(label) label:enableOutline(blue, 1e9) end,
     "kt.Label:enableOutline: an outline of 1000000000 pixels is wider than a label draws; use at most 256",
     function(label) check.eq(label:getLabelEffectType(), 0, "no outline") end},
    {"a circle of 2^29 - 1 segments", canvas,
     function(node) node:drawCircle({x = 0, y = 0}, 10, 0, 2 ^ 29 - 1, true, 1, 1, red) end,
     "kt.DrawNode:drawCircle: 536870911 segments are more than a curve is drawn with; use at most 65536",
     function(node) check.eq(drawn(node), "0,0,0", "nothing drawn") end},
    {"a solid circle of 2^32 - 1 segments", canvas,
     function(node) node:drawSolidCircle({x = 0, y = 0}, 10, 0, 2 ^ 32 - 1, 1, 1, red) end,
     "kt.DrawNode:drawSolidCircle: 4294967295 segments are more than a curve is drawn with; use at most 65536",
     function(node) check.eq(drawn(node), "0,0,0", "nothing drawn") end},
    {"a Bezier curve of 65537 segments", canvas,
     function(node) node:drawQuadBezier({x = 0, y = 0}, {x = 5, y = 0}, {x = 10, y = 0}, 65537, red) end,
     "kt.DrawNode:drawQuadBezier: 65537 segments are more than a curve is drawn with; use at most 65536",
     function(node) check.eq(drawn(node), "0,0,0", "nothing drawn") end},
}
for _, row in ipairs(rows) do
    local name, make, call, text, after = row[1], row[2], row[3], row[4], row[5]
    local object = make()
    check.eq(check.errorText(call, object), text, name)
    after(object)
end

-- The widest outline and the most segments are still drawn.
local widest = outlined()
widest:enableOutline(blue, 256)
check.eq(widest:getTTFConfig().outlineSize, 256, "an outline of 256")
widest:removeFromParent()
local most = canvas()
most:drawCircle({x = 0, y = 0}, 10, 0, 65536, true, 1, 1, red)
check.eq(drawn(most), "255,0,0", "a circle of 65536 segments")

-- ---- Creates: nil ------------------------------------------------------------------------------------

local creates = {
    {"a render texture of 100000 x 100000", function() return kt.RenderTexture:create(100000, 100000) end},
    {"a sprite batch of 1e9 sprites", function() return kt.SpriteBatchNode:create(white, 1e9) end},
    {"a sprite batch one past the most quads", function() return kt.SpriteBatchNode:create(white, 2 ^ 22 + 1) end},
    {"a TrueType label outlined 1e9 wide",
     function() return kt.Label:createWithTTF({fontFilePath = sans, fontSize = 18, outlineSize = 1e9}, "Outlined") end},
}
for _, case in ipairs(creates) do
    check.eq(case[2](), nil, case[1])
end
check.truthy(kt.SpriteBatchNode:create(white, 1000), "a batch of a thousand")
step(1)
