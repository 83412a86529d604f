-- Nodes whose last holders go: an action left paused on a node taken out of the tree does not keep
-- anything alive.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local settle = stage.settle

local function gone(object)
    return object == nil or tolua.isnull(object)
end

-- A running node taken out without cleanup, its action paused, and put under a parent nothing
-- else holds: when that parent goes, so does the node, unless the script still holds the node,
-- which then runs its action again once it is back in the scene.
local function spinning()
    local node = kt.Node:create()
    scene:addChild(node)
    node:runAction(kt.RepeatForever:create(kt.RotateBy:create(1, 360)))
    step(1)
    return node
end
local rows = {
    -- {name, how deep the node is under the parent that goes, whether the script holds it}
    {"a child", 1, false},
    {"a grandchild", 2, false},
    {"a child the script holds", 1, true},
}
for _, row in ipairs(rows) do
    local name, depth, held = row[1], row[2], row[3]
    local node = spinning()
    if held then
        node:retain()
    end
    node:removeFromParent(false)
    local top = kt.Node:create()
    local under = top
    for _ = 2, depth do
        local mid = kt.Node:create()
        under:addChild(mid)
        under = mid
    end
    under:addChild(node)
    top = nil
    under = nil
    settle()
    if held then
        check.truthy(not gone(node), name .. ": kept by the script")
        check.eq(node:getParent(), nil, name .. ": its parent went")
        scene:addChild(node)
        local before = node:getRotation()
        kt.Director:getInstance():getActionManager():update(0.25)
        check.truthy(node:getRotation() ~= before, name .. ": its action runs again in the scene")
        scene:removeChild(node)
        node:release()
        settle()
    end
    check.truthy(gone(node), name .. ": freed with its parent")
end
