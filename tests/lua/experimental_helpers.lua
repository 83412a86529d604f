-- The experimental tile layer's GID lookup with its flip flags, and the polygon sprite's creation
-- forms, tried in their fixed order with lists converted permissively.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local image = here .. "../fixtures/images/gradient.png" -- 8 x 8
local block = here .. "../fixtures/polygon/block-10x10.png" -- an opaque 4 x 5 block on clear pixels

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

-- One row of eight cells: GID 8 with every combination of the three flip flags.
local map = ktexp.TMXTiledMap:create(here .. "../fixtures/tilemaps/flips.tmx")
local row = map:getLayer("flips")
check.eq(tolua.type(row), "ktexp.TMXLayer")
for _, case in ipairs({{0, 0}, {1, -2147483648}, {3, -1073741824}, {4, 0x20000000}, {7, -536870912}}) do
    local gid, flags = row:getTileGIDAt({x = case[1], y = 0}, 12345)
    check.eq(gid, 8, "GID without its flags at " .. case[1])
    check.eq(flags, case[2], "the layer's flags at " .. case[1])
    local plain, none = row:getTileGIDAt({x = case[1], y = 0})
    check.eq(plain, 8, "position only at " .. case[1])
    check.eq(none, 0, "no flags asked at " .. case[1])
end
check.eq(select("#", row:getTileGIDAt(5)), 0, "a position that is not a table")
check.eq(select("#", row:getTileGIDAt({x = 0, y = 0}, "x")), 0, "flags that are not a number")

local P = ktexp.SpritePolygon
local square = {{x = 0, y = 0}, {x = 8, y = 0}, {x = 8, y = 8}, {x = 0, y = 8}}
local function vertex(x, y, u, v)
    return {vertices = {x = x, y = y, z = 0}, colors = {r = 255, g = 255, b = 255, a = 255}, texCoords = {u = u, v = v}}
end
local records = {vertex(0, 0, 0, 1), vertex(4, 0, 0.5, 1), vertex(4, 4, 0.5, 0.5)}
local quarter = {x = 0, y = 0, width = 4, height = 4}
-- Each case: the arguments, then the mesh's area and the content size the form gives.
local forms = {
    {"points and indices", {image, square, {0, 1, 2}}, 32, 8, 8},
    {"points, indices and a rectangle", {image, square, {0, 1, 2}, quarter}, 32, 4, 4},
    {"vertex records and indices", {image, records, {0, 1, 2}}, 8, 4, 4},
    {"an outline", {image, square}, 64, 8, 8},
    {"a file alone: the whole image traced", {block}, 20, 10, 10},
    {"a rectangle and an optimisation", {block, {x = 0, y = 0, width = 10, height = 5}, 0}, 20, 10, 5},
    -- A table where a list is expected is a list without elements.
    {"a rectangle taken as an empty outline", {image, quarter}, 0, 8, 8},
    {"a rectangle taken as no indices", {image, square, quarter}, 0, 8, 8},
    -- Elements of the wrong kind are skipped.
    {"an outline with stray elements", {image, {square[1], 5, square[2], "x", square[3], square[4]}}, 64, 8, 8},
    {"indices with stray elements", {image, square, {0, "a", 1, {}, 2}}, 32, 8, 8},
}
for _, form in ipairs(forms) do
    local sprite = P:create(unpack(form[2]))
    check.eq(tolua.type(sprite), "ktexp.SpritePolygon", form[1])
    check.eq(sprite:getArea(), form[3], form[1] .. ": area")
    local size = sprite:getContentSize()
    check.eq(size.width .. "x" .. size.height, form[4] .. "x" .. form[5], form[1] .. ": size")
end

local C = "ktexp.SpritePolygon:create has wrong number of arguments: %d, was expecting 1"
check.errorTexts({
    {function() P:create() end, C:format(0)},
    {function() P:create(image, square, {0, 1, 2}, quarter, 5) end, C:format(5)},
    {function() P:create({}) end, C:format(1)},
    {function() P:create(image, 5) end, C:format(2)},
    {function() P:create(image, 5, {}) end, C:format(3)},
}, "polygon counts")
