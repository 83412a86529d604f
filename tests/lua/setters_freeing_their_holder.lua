-- A setter that lets go of what it held may free its own object: one that sits inside the old
-- value (a clipping node under its own stencil, a progress timer under its own sprite) or that the
-- old value alone holds (a node's user object that is its parent). The call stores the new value
-- before it lets go, and touches nothing of the object afterwards: the object goes quietly, with the
-- old value, and a sanitized run sees no write into freed memory. Held by the script, the same
-- object simply takes the new value.
local check = require "support.check"
local stage = require "support.stage"

stage.start()
local fixtures = stage.fixtures
-- 16 x 16, all white.
local white = fixtures .. "sprites/b.png"
local settle = stage.settle

-- {setter, make() -> the object and the old value, each held only by the other once the frame
-- ended, set(object) -> the new value it was given, get(object) -> its value}.
local rows = {
    {"ClippingNode:setStencil", function()
        local stencil = kt.Node:create()
        local clip = kt.ClippingNode:create(stencil)
        stencil:addChild(clip)
        return clip, stencil
     end, function(clip)
        local other = kt.Node:create()
        clip:setStencil(other)
        return other
     end, function(clip) return clip:getStencil() end},
    {"ProgressTimer:setSprite", function()
        local sprite = kt.Sprite:create(white)
        local timer = kt.ProgressTimer:create(sprite)
        sprite:addChild(timer)
        return timer, sprite
     end, function(timer)
        local other = kt.Sprite:create(white)
        timer:setSprite(other)
        return other
     end, function(timer) return timer:getSprite() end},
    {"NodeGrid:setTarget", function()
        local target = kt.Node:create()
        local grid = kt.NodeGrid:create()
        grid:setTarget(target)
        target:addChild(grid)
        return grid, target
     end, function(grid)
        local other = kt.Node:create()
        grid:setTarget(other)
        return other
     end, function(grid) return grid:getTarget() end},
    {"Node:setUserObject", function()
        local parent, node = kt.Node:create(), kt.Node:create()
        parent:addChild(node)
        node:setUserObject(parent)
        return node, parent
     end, function(node)
        node:setUserObject(nil)
        return nil
     end, function(node) return node:getUserObject() end},
    {"ArmatureAnimation:setUserObject", function()
        local armature = kts.Armature:create()
        local animation = armature:getAnimation()
        animation:setUserObject(armature)
        return animation, armature
     end, function(animation)
        animation:setUserObject(nil)
        return nil
     end, function(animation) return animation:getUserObject() end},
}

for _, row in ipairs(rows) do
    local name = row[1]

    -- Held only by the old value: the call frees the object and the old value, and returns.
    do
        local object, old = row[2]()
        step(1)
        check.truthy(not tolua.isnull(object) and not tolua.isnull(old), name .. ": the two hold each other")
        row[3](object)
        check.truthy(tolua.isnull(object), name .. ": the object went with the old value")
        check.truthy(tolua.isnull(old), name .. ": the old value went")
        settle()
    end

    -- Held by the script as well: the object takes the new value and lives on.
    do
        local object, old = row[2]()
        tolua.cast(object, "kt.Ref"):retain()
        step(1)
        local new = row[3](object)
        check.truthy(not tolua.isnull(object), name .. ", kept: the object lives on")
        check.eq(row[4](object), new, name .. ", kept: the new value")
        tolua.cast(object, "kt.Ref"):release()
        object, old = nil, nil
        settle()
    end
end
