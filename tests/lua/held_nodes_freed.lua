-- Nodes whose last holders go: an action left paused on a node taken out of the tree, and a rich
-- text's element that holds the rich text's own ancestor, do not keep anything alive.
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

-- A rich text cannot show its own ancestor: adding such an element is refused and changes
-- nothing; an element whose node became an ancestor afterwards is dropped when the rich text is
-- moved or laid out. Either way nothing of the group is left once the script lets go.
local white = {r = 255, g = 255, b = 255}
local function element(node)
    return ktui.RichElementCustomNode:create(1, white, 255, node)
end
local refusal = "the element's node holds this rich text; a rich text cannot show its own ancestor"

-- {name, the shown node: the rich text itself or how many levels above it, the call}
local refused = {
    {"itself, pushed", 0, function(rich, made) rich:pushBackElement(made) end, "pushBackElement"},
    {"its parent, pushed", 1, function(rich, made) rich:pushBackElement(made) end, "pushBackElement"},
    {"its grandparent, inserted", 2, function(rich, made) rich:insertElement(made, 0) end, "insertElement"},
}
for _, row in ipairs(refused) do
    local name, levels, call, method = row[1], row[2], row[3], row[4]
    local rich = ktui.RichText:create()
    local top = rich
    for _ = 1, levels do
        local above = kt.Node:create()
        above:addChild(top)
        top = above
    end
    local ok, err = pcall(call, rich, element(top))
    check.truthy(not ok, name .. ": refused")
    check.eq(err, "ktui.RichText:" .. method .. ": " .. refusal, name .. ": the error")
    -- Nothing was added: in the scene, it lays out with nothing to show.
    scene:addChild(top)
    step(1)
    check.eq(rich:getVirtualRendererSize().width, 0, name .. ": nothing to show")
    scene:removeChild(top)
    top = nil
    settle()
    check.truthy(gone(rich), name .. ": freed")
end

-- {name, how the rich text ends up under its element's node, then what lays it out}
local dropped = {
    {"the rich text is moved under it", function(box, rich)
        box:addChild(rich)
    end},
    {"the rich text's parent is moved under it, then laid out in the scene", function(box, rich)
        local holder = kt.Node:create()
        holder:addChild(rich)
        box:addChild(holder)
        scene:addChild(box)
        step(1)
        scene:removeChild(box)
    end},
}
for _, row in ipairs(dropped) do
    local name, arrange = row[1], row[2]
    local box = kt.Node:create()
    local rich = ktui.RichText:create()
    rich:retain()
    rich:pushBackElement(element(box))
    arrange(box, rich)
    rich:release()
    settle()
    check.truthy(gone(rich), name .. ": the rich text is freed")
    check.truthy(gone(box), name .. ": its element's node is freed")
end
