-- Positions, anchors and scale as a script sets and reads them.
local check = require "support.check"

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

local parent = kt.Node:create()
scene:addChild(parent)
parent:setPosition(100, 50)
parent:setScale(2)

local child = kt.Node:create()
parent:addChild(child)
child:setPosition({x = 5, y = -5})
-- getPosition answers two numbers, not a point table.
local px, py = child:getPosition()
check.eq(px, 5, "x from a point table")
check.eq(py, -5, "y from a point table")
check.eq(child:getPositionX(), 5, "x")

-- The child's origin in the world: parent position plus the scaled child position.
local world = child:convertToWorldSpace({x = 0, y = 0})
check.near(world.x, 110, "world x")
check.near(world.y, 40, "world y")
local back = child:convertToNodeSpace({x = 110, y = 40})
check.near(back.x, 0, "back to node x")
check.near(back.y, 0, "back to node y")

-- A sprite's anchor is its centre: its content is drawn around its position.
local sprite = kt.Sprite:create()
sprite:setTextureRect({x = 0, y = 0, width = 20, height = 10})
scene:addChild(sprite)
sprite:setPosition(30, 30)
local box = sprite:getBoundingBox()
check.near(box.x, 20, "box x")
check.near(box.y, 25, "box y")
check.near(box.width, 20, "box width")
check.near(box.height, 10, "box height")
