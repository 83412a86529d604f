-- Building a node tree from a script: parents, children, names, tags and drawing order.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)

local parent = kt.Node:create()
parent:setName("parent")
scene:addChild(parent)
-- Added in tag order 1, 2, 3 with local z 2, 1, 0: drawing order is the reverse.
for tag = 1, 3 do
    local child = kt.Sprite:create()
    child:setTag(tag)
    parent:addChild(child, 3 - tag)
end

check.eq(parent:getChildrenCount(), 3, "children")
check.eq(scene:getChildByName("parent"), parent, "a node found by name is the same Lua object")
local second = parent:getChildByTag(2)
check.eq(tolua.type(second), "kt.Sprite", "a child arrives as its own class")
check.eq(second:getParent(), parent, "parent")
check.eq(parent:getChildByTag(4), nil, "no child with that tag")

step(1)
check.truthy(scene:isRunning(), "the scene runs after a frame")
check.truthy(second:isRunning(), "and so does its subtree")
local order = {}
for i, child in ipairs(parent:getChildren()) do
    order[i] = child:getTag()
end
check.eq(table.concat(order, ","), "3,2,1", "children sorted by local z")

-- Moving a child to another parent.
local other = kt.Node:create()
scene:addChild(other)
second:retain()
second:removeFromParent(false)
other:addChild(second)
second:release()
check.eq(parent:getChildrenCount(), 2, "children left")
check.eq(second:getParent(), other, "new parent")
check.truthy(second:isRunning(), "still running under its new parent")

parent:removeAllChildren()
check.eq(parent:getChildrenCount(), 0, "all children removed")
