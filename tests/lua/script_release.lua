-- A script gives back only what a script took: release and autorelease undo a retain made from a
-- script, and anything else is refused, with the object left as the engine holds it.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local RELEASE = "kt.Ref:release: the script holds no retain on this object; release only what retain gave"
local AUTORELEASE = "kt.Ref:autorelease: the script holds no retain on this object; release only what retain gave"

local parent = kt.Node:create()
scene:addChild(parent)

-- A child of parent, drawn from the next frame on.
local function listedChild(tag)
    local node = kt.Sprite:create()
    node:setTag(tag)
    parent:addChild(node)
    return node
end

-- {name, what the script holds, the call it gets wrong, the error}. Each object stays listed by
-- its parent with the count it had, and the frames after draw it.
local unmatched = {
    {"release of a created node", function() return listedChild(1) end,
     function(node) node:release() end, RELEASE},
    {"release of a node found by tag", function() listedChild(2); return parent:getChildByTag(2) end,
     function(node) node:release() end, RELEASE},
    {"a second release after one retain", function()
        local node = listedChild(3)
        node:retain()
        node:release()
        return node
    end, function(node) node:release() end, RELEASE},
    {"release of a node made by new", function()
        local node = kt.Node:new()
        parent:addChild(node)
        return node
    end, function(node) node:release() end, RELEASE},
    {"autorelease of a created node", function() return listedChild(4) end,
     function(node) node:autorelease() end, AUTORELEASE},
}
for _, case in ipairs(unmatched) do
    local name, node = case[1], case[2]()
    local count = node:getReferenceCount()
    check.eq(check.errorText(case[3], node), case[4], name)
    check.eq(node:getReferenceCount(), count, name .. ": the count is unchanged")
    step(2)
    collectgarbage()
    check.eq(tolua.isnull(node), false, name .. ": the node lives")
    check.truthy(rawequal(node:getParent(), parent), name .. ": its parent still lists it")
    node:removeFromParent()
end
step(1)

-- What a script retained it may give back, in any order with the engine's own holds: the node
-- then lives exactly as long as the engine holds it.
local kept = kt.Node:create()
kept:retain()
kept:retain()
step(1)
check.eq(kept:getReferenceCount(), 2, "two retains outlive the frame")
kept:release()
parent:addChild(kept)
kept:release()
check.eq(kept:getReferenceCount(), 1, "the parent's hold is left")
step(1)
check.eq(tolua.isnull(kept), false, "listed by its parent")
check.eq(check.errorText(function() kept:release() end), RELEASE, "the parent's hold is not the script's")
kept:removeFromParent()
step(1)
check.eq(tolua.isnull(kept), true, "freed once its parent let it go")

-- A retain handed to the pool: the node lasts the frame, then goes.
local pooled = kt.Node:create()
pooled:retain()
step(1)
check.eq(pooled:autorelease(), pooled, "autorelease answers the object")
check.eq(tolua.isnull(pooled), false, "alive until the frame ends")
step(1)
check.eq(tolua.isnull(pooled), true, "freed when the frame ends")

parent:removeFromParent()
step(1)
