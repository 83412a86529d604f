-- Tile GIDs read with their flip flags, whole tile arrays written from a list (kept at the
-- layer's width x height), and tile properties by GID.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local maps = here .. "../fixtures/tilemaps/"

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

-- One row of eight cells: GID 8 with every combination of the three flip flags.
local flips = kt.TMXTiledMap:create(maps .. "flips.tmx")
local row = flips:getLayer("flips")
local cases = {
    -- x, flags as the engine keeps them (signed 32 bits)
    {0, 0},
    {1, -2147483648}, -- horizontal: the top bit
    {2, 0x40000000},
    {3, -1073741824}, -- horizontal and vertical
    {4, 0x20000000},
    {7, -536870912}, -- all three
}
for _, case in ipairs(cases) do
    local gid, flags = row:getTileGIDAt({x = case[1], y = 0}, 0)
    check.eq(gid, 8, "GID without flags at " .. case[1])
    check.eq(flags, case[2], "flags at " .. case[1])
    local plainGid, none = row:getTileGIDAt({x = case[1], y = 0})
    check.eq(plainGid, 8, "coordinate only at " .. case[1])
    check.eq(none, 0, "no flags asked at " .. case[1])
end
check.eq(select("#", row:getTileGIDAt(5)), 0, "a coordinate that is not a table")
check.eq(select("#", row:getTileGIDAt({x = 0, y = 0}, "x")), 0, "flags that are not a number")

-- setTiles keeps exactly the layer's cells: a short list is padded with 0, a long one cut.
local map = kt.TMXTiledMap:create(maps .. "level.tmx")
local ground = map:getLayer("ground")
check.eq(ground:setTiles({3, 4, "x"}), ground, "returns the layer")
check.eq(ground:getTileGIDAt({x = 0, y = 0}), 3, "first cell")
check.eq(ground:getTileGIDAt({x = 1, y = 0}), 4, "second cell")
check.eq(ground:getTileGIDAt({x = 2, y = 0}), 0, "not a number reads 0")
check.eq(ground:getTileGIDAt({x = 9, y = 9}), 0, "padded to the last cell")
local long = {}
for i = 1, 250 do
    long[i] = i
end
ground:setTiles(long)
check.eq(ground:getTileGIDAt({x = 9, y = 9}), 100, "the hundredth entry is the last cell")
check.eq(ground:getTileGIDAt({x = 0, y = 10}), 0, "nothing past the layer")
-- Numbers past the 32-bit range saturate instead of wrapping.
ground:setTiles({-5, 2 ^ 40})
check.eq(ground:getTileGIDAt({x = 0, y = 0}), 0, "a negative GID reads 0")
check.eq(ground:getTileGIDAt({x = 1, y = 0}), 0x1FFFFFFF, "a huge GID saturates")
scene:addChild(map)
step(1)

-- Tile properties by GID; nil for a tile without any.
check.eq(map:getPropertiesForGID(3).kind, "wall", "a tile's properties")
check.eq(map:getPropertiesForGID(3).solid, "1", "all of them")
check.eq(map:getPropertiesForGID(1), nil, "a tile without properties")
check.eq(select("#", map:getPropertiesForGID("three")), 0, "a GID that is not a number")

-- Errors, each before any effect.
local errors = {
    {function() ground:setTiles({}) end, "Table's len equal 0"},
    {function() ground:setTiles(5) end, "Table's len equal 0"},
    {function() ground:setTiles() end, "kt.TMXLayer:setTiles has wrong number of arguments: 0, was expecting 1 \n"},
    {function() ground:getTileGIDAt() end, "kt.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
    {function() ground:getTileGIDAt({}, 0, 0) end, "kt.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n"},
    {function() map:getPropertiesForGID() end, "kt.TMXTiledMap:getPropertiesForGID has wrong number of arguments: 0, was expecting 1 \n"},
    {function() kt.TMXLayer.setTiles(map, {1}) end, "invalid 'self' in function 'lua_kite_TMXLayer_setTiles'"},
}
check.errorTexts(errors, "tile map errors")
check.eq(ground:getTileGIDAt({x = 0, y = 0}), 0, "the failed calls changed nothing")
check.eq(ground:getTileGIDAt({x = 1, y = 0}), 0x1FFFFFFF, "the failed calls changed nothing")
