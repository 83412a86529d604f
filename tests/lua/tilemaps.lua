-- Tile maps from Lua: load a map, find its layers, read and change cells, read object groups.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local maps = here .. "../fixtures/tilemaps/"

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

local map = kt.TMXTiledMap:create(maps .. "level.tmx")
check.eq(tolua.type(map), "kt.TMXTiledMap", "created as its own class")
check.eq(map:getMapSize().width, 10, "map size")
check.eq(map:getChildrenCount(), 2, "the hidden layer gets no node")
check.eq(map:getLayer("secret"), nil, "no hidden layer")

-- The classic layer arrives under its own class although ktexp shares the short name.
local ground = map:getLayer("ground")
check.eq(tolua.type(ground), "kt.TMXLayer", "a classic layer")
check.eq(ground:getLayerName(), "ground", "its name")
check.eq(ground:getTileGIDAt({x = 0, y = 0}), 1, "first cell")
check.eq(ground:getTileGIDAt({x = 3, y = 1}), 5, "a cell of the second row")
check.eq(map:getLayer("decor"):getTileGIDAt({x = 1, y = 1}), 3, "flags are not part of the GID")
check.eq(ground:getTileGIDAt({x = 10, y = 0}), 0, "outside the layer")
ground:setTileGID(4, {x = 0, y = 0})
check.eq(ground:getTileGIDAt({x = 0, y = 0}), 4, "changed")
check.eq(tolua.type(ground:getTileAt({x = 0, y = 0})), "kt.Sprite", "a cell's sprite")
check.eq(ground:getTileAt({x = 0, y = 9}) ~= nil, true, "another cell's sprite")
check.eq(ground:getProperty("depth"), "0", "layer property")

-- Object groups and properties.
local spawns = map:getObjectGroup("spawns")
check.eq(spawns:getProperty("team"), "red", "the first group of the name")
local objects = spawns:getObjects()
check.eq(#objects, 2, "objects in file order")
check.eq(objects[1].name, "hero", "first object")
check.near(objects[1].x, 42, "x with the group offset")
check.near(objects[1].y, 60, "y turned upward")
check.eq(objects[1].hp, "12", "object property")
check.eq(spawns:getObject("chest").gid, "3", "an object by name")
local walls = map:getObjectGroup("walls")
check.eq(#walls:getObject("pit").points, 3, "polygon points")
check.eq(map:getProperty("music"), "cave.ogg", "map property")
check.eq(map:getPropertiesForGID(3).kind, "wall", "tile properties")

-- The fast map and its layers come from ktexp.
local fast = ktexp.TMXTiledMap:create(maps .. "level.tmx")
check.eq(tolua.type(fast), "ktexp.TMXTiledMap", "a fast map")
local fastGround = fast:getLayer("ground")
check.eq(tolua.type(fastGround), "ktexp.TMXLayer", "a fast layer")
check.eq(fastGround:getTileGIDAt({x = 3, y = 1}), 5, "the same cells")

-- The image-driven map.
local atlas = kt.TileMapAtlas:create(maps .. "colors.png", maps .. "atlas-4x3.tga", 16, 16)
check.eq(tolua.type(atlas), "kt.TileMapAtlas", "an image-driven map")
check.eq(atlas:getTileAt({x = 1, y = 0}).r, 5, "red names the tile")

scene:addChild(map)
scene:addChild(fast)
scene:addChild(atlas)
step(1)
