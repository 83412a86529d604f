-- A container that keeps a record of its children (a parallax node's ratios, a tile layer's tiles,
-- a menu item's looks, a timeline node's root, an armature batch node's armatures) forgets a child
-- whichever way it leaves, a child that a handler added while the container emptied included: a child
-- kept by the script and placed elsewhere is no longer moved or named by the container, and one that
-- nothing keeps is never reached once freed (a sanitized run tells).
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local fixtures = stage.fixtures
-- 16 x 16, all white.
local white = fixtures .. "sprites/b.png"
local settle = stage.settle

local function expectAt(node, x, y, what)
    check.near(node:getPositionX(), x, what .. ": x")
    check.near(node:getPositionY(), y, what .. ": y")
end

-- ---- A parallax node --------------------------------------------------------------------------

-- A parallax child at ratio (0.5, 0.5) and offset (3, 3) sits at offset + position * ratio - position.
local RATIO, OFFSET = {x = 0.5, y = 0.5}, {x = 3, y = 3}
local function placedAt(x, y)
    return OFFSET.x + x * RATIO.x - x, OFFSET.y + y * RATIO.y - y
end

-- How the leaving child goes. Each starts on a parallax node that runs, with a child that stays.
-- {way, leave(parallax, child)}; after it the child has no parent.
local ways = {
    {"removeChild", function(p, child) p:removeChild(child, true) end},
    {"removeChild without cleanup", function(p, child) p:removeChild(child, false) end},
    {"removeChildByTag", function(p, child)
        child:setTag(7)
        p:removeChildByTag(7, true)
     end},
    {"the child's removeFromParent", function(_, child) child:removeFromParent() end},
    {"the child's removeFromParent(false)", function(_, child) child:removeFromParent(false) end},
    {"a RemoveSelf action", function(_, child)
        child:runAction(kt.RemoveSelf:create())
        step(1)
     end},
    {"removeChild, its exit handler taking it out again", function(p, child)
        child:registerScriptHandler(function(event)
            if event == "exit" then
                child:removeFromParent()
            end
        end)
        p:removeChild(child, true)
     end},
}
-- The remove-alls, which take the staying child too: the one who stays is then a node that the
-- leaving child's exit handler adds back.
local removeAlls = {
    {"removeAllChildren", function(p) p:removeAllChildren() end},
    {"removeAllChildren(false)", function(p) p:removeAllChildren(false) end},
    {"removeAllChildren(true)", function(p) p:removeAllChildren(true) end},
}

-- A parallax node on the scene at (0, 0), drawn once with its two children.
local function parallaxWith(stays, leaves)
    local p = kt.ParallaxNode:create()
    scene:addChild(p)
    p:addChild(stays, 0, RATIO, OFFSET)
    p:addChild(leaves, 1, {x = 1, y = 1}, {x = 0, y = 0})
    step(1)
    return p
end

-- Moves the parallax node and draws: the child that stays follows, the one that left (kept by the
-- script, elsewhere) does not.
local function expectMoved(p, stays, left, what)
    p:setPosition(40, 20)
    step(1)
    local x, y = placedAt(40, 20)
    expectAt(stays, x, y, what .. ": the child that stays follows the move")
    if left then
        expectAt(left, 5, 6, what .. ": the child that left stays where it was put")
    end
    p:setPosition(-10, 8)
    step(1)
    x, y = placedAt(-10, 8)
    expectAt(stays, x, y, what .. ": and the next move")
end

for _, kept in ipairs({true, false}) do
    local keeping = kept and "kept by the script" or "freed"
    for _, way in ipairs(ways) do
        local name = "parallax, " .. way[1] .. ", " .. keeping
        local stays, leaves = kt.Node:create(), kt.Node:create()
        local p = parallaxWith(stays, leaves)
        if kept then
            leaves:retain()
        end
        way[2](p, leaves)
        check.eq(p:getChildrenCount(), 1, name .. ": one child left")
        if kept then
            check.eq(leaves:getParent(), nil, name .. ": the child left")
            scene:addChild(leaves)
            leaves:setPosition(5, 6)
        else
            leaves = nil
            settle()
        end
        expectMoved(p, stays, kept and leaves, name)
        if kept then
            leaves:removeFromParent()
            leaves:release()
        end
        p:removeFromParent()
        settle()
    end

    -- The leaving child's exit handler adds a fresh child during the remove-all: the walk takes the
    -- fresh one out too, and it is forgotten with the others.
    for _, removeAll in ipairs(removeAlls) do
        local name = "parallax, a child added during " .. removeAll[1] .. ", " .. keeping
        local first, second = kt.Node:create(), kt.Node:create()
        local p = parallaxWith(first, second)
        local fresh = kt.Node:create()
        if kept then
            fresh:retain()
        end
        second:registerScriptHandler(function(event)
            if event == "exit" then
                p:addChild(fresh, 1, {x = 0.5, y = 0.5}, {x = 3, y = 3})
            end
        end)
        removeAll[2](p)
        check.eq(p:getChildrenCount(), 0, name .. ": no child")
        local left = nil
        if kept then
            check.eq(fresh:getParent(), nil, name .. ": the fresh child left")
            scene:addChild(fresh)
            fresh:setPosition(5, 6)
            left = fresh
        else
            fresh = nil
            settle()
        end
        -- A child added again after the remove-all is placed by its own ratio.
        local later = kt.Node:create()
        p:addChild(later, 0, RATIO, OFFSET)
        expectMoved(p, later, left, name)
        if kept then
            fresh:removeFromParent()
            fresh:release()
        end
        p:removeFromParent()
        settle()
    end
end

-- The issue's case, frame by frame: the remove-all a frame after the handler's node entered, then
-- moves over the frames after it.
do
    local p = kt.ParallaxNode:create()
    scene:addChild(p)
    local a = kt.Node:create()
    p:addChild(a, 0, {x = 1, y = 1}, {x = 0, y = 0})
    a:registerScriptHandler(function(event)
        if event == "exit" then
            p:addChild(kt.Node:create(), 1, {x = 0.5, y = 0.5}, {x = 3, y = 3})
        end
    end)
    step(1)
    p:removeAllChildren(false)
    a = nil
    settle()
    for i = 1, 3 do
        p:setPosition(10 * i, 5 * i)
        step(1)
    end
    check.eq(p:getChildrenCount(), 0, "the issue's case: no child")
    p:removeFromParent()
    settle()
end

-- A child that a handler takes back during the remove-all (it had left already) is placed by the
-- ratio it came back with.
do
    local first, second = kt.Node:create(), kt.Node:create()
    local p = parallaxWith(first, second)
    second:registerScriptHandler(function(event)
        if event == "exit" and first:getParent() == nil then
            p:addChild(first, 0, RATIO, OFFSET)
        end
    end)
    p:removeAllChildren()
    check.eq(first:getParent(), p, "a child taken back during the remove-all: it stays")
    expectMoved(p, first, nil, "a child taken back during the remove-all")
    p:removeFromParent()
    settle()
end

-- ---- Other containers with records of their children ---------------------------------------------

-- Each container runs on the scene with a first child whose exit handler, during the container's
-- removeAllChildren, makes a fresh child and gives the container a record of it; the walk takes the
-- fresh child out too. {name, make() -> the container, its first child, what holds it on the scene,
-- record(container) -> the fresh child (the handler's work), names(container, fresh) -> whether the
-- container's record still names a child there; askTheChild: the record is the child's}.
local CELL = {x = 3, y = 1}
-- A sprite item whose look ("Normal", "Disabled") the handler sets.
local function spriteItemRow(look)
    local set, get = "set" .. look .. "Image", "get" .. look .. "Image"
    return {"a sprite item's " .. look:lower() .. " image", function()
        local item = kt.MenuItemSprite:create(kt.Sprite:create(white), kt.Sprite:create(white), nil)
        local menu = kt.Menu:create(item)
        scene:addChild(menu)
        return item, item:getNormalImage(), menu
     end, function(item)
        local image = kt.Sprite:create(white)
        item[set](item, image)
        return image
     end, function(item) return item[get](item) ~= nil end}
end
local rows = {
    {"a fast tile layer's tile", function()
        local map = ktexp.TMXTiledMap:create(fixtures .. "tilemaps/level.tmx")
        scene:addChild(map)
        local layer = map:getLayer("ground")
        return layer, layer:getTileAt({x = 2, y = 1}), map
     end, function(layer) return layer:getTileAt(CELL) end,
     function(layer) return layer:getTileAt(CELL) ~= nil end},
    spriteItemRow("Normal"),
    spriteItemRow("Disabled"),
    {"a label item's label", function()
        local item = kt.MenuItemFont:create("Go")
        local menu = kt.Menu:create(item)
        scene:addChild(menu)
        return item, item:getLabel(), menu
     end, function(item)
        local label = kt.Label:createWithSystemFont("Again", "DejaVu Sans", 12)
        item:setLabel(label)
        return label
     end, function(item) return item:getLabel() ~= nil end},
    {"a timeline node's root", function()
        local holder = kts.ActionTimelineNode:create(kt.Node:create(), kts.ActionTimeline:create())
        scene:addChild(holder)
        return holder, holder:getRoot(), holder
     end, function(holder)
        local root = kt.Node:create()
        holder:addChild(root)
        holder:setRoot(root)
        return root
     end, function(holder) return holder:getRoot() ~= nil end},
    {"an armature batch node's armature", function()
        local batch = kts.BatchNode:create()
        scene:addChild(batch)
        local armature = kts.Armature:create()
        batch:addChild(armature)
        return batch, armature, batch
     end, function(batch)
        local armature = kts.Armature:create()
        batch:addChild(armature)
        return armature
     end, function(_, fresh) return fresh ~= nil and fresh:getBatchNode() ~= nil end, askTheChild = true},
}

for _, row in ipairs(rows) do
    for _, kept in ipairs({true, false}) do
        local name = row[1] .. ", " .. (kept and "kept by the script" or "freed")
        local container, first, top = row[2]()
        check.truthy(first ~= nil, name .. ": the first child")
        step(1)
        local fresh
        first:registerScriptHandler(function(event)
            if event == "exit" and not fresh then
                fresh = row[3](container)
                check.eq(row[4](container, fresh), true, name .. ": the record, while the container empties")
                if kept then
                    fresh:retain()
                end
            end
        end)
        first = nil
        container:removeAllChildren()
        check.truthy(fresh ~= nil, name .. ": the handler ran")
        if kept then
            check.eq(fresh:getParent(), nil, name .. ": the fresh child left")
        else
            fresh = nil
            settle()
        end
        check.eq(row[4](container, fresh), false, name .. ": the container forgot the fresh child")
        top:removeFromParent()
        container, top = nil, nil
        settle()
        if kept then
            -- A record the child keeps names no container once that went.
            if row.askTheChild then
                check.eq(row[4](nil, fresh), false, name .. ": after the container went")
            end
            fresh:release()
        end
        fresh = nil
        settle()
    end
end
