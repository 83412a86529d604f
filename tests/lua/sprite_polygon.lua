-- A polygon sprite from a table of outline points, with its debug drawing.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local image = here .. "../fixtures/images/gradient.png"

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

-- An outline, triangulated.
local outline = {{x = 0, y = 0}, {x = 8, y = 0}, {x = 8, y = 8}, {x = 0, y = 8}}
local sprite = ktexp.SpritePolygon:create(image, outline)
check.eq(tolua.type(sprite), "ktexp.SpritePolygon", "created as its own class")
check.near(sprite:getArea(), 64, "the outline's area")
check.eq(sprite:getContentSize().width, 8, "the texture's size")
-- Points with their triangles (only this form takes four arguments); the table stays as it was.
local half = {{x = 0, y = 0}, {x = 8, y = 0}, {x = 8, y = 4}, {x = 0, y = 4}}
local halfSprite = ktexp.SpritePolygon:create(image, half, {0, 1, 2, 0, 2, 3}, {x = 0, y = 0, width = 8, height = 4})
check.near(halfSprite:getArea(), 32, "the given triangles' area")
check.eq(halfSprite:getContentSize().height, 4, "the rect's size")
check.eq(#half, 4, "the points table")
scene:addChild(sprite)

sprite:showDebug(true)
check.eq(sprite:getChildrenCount(), 1, "the debug node")
sprite:showDebug(false):showDebug(true)
check.eq(sprite:getChildrenCount(), 1, "shown again, not made again")
step(1)
