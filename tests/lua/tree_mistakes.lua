-- The everyday mistakes of scene-graph code: a node added while it has a parent, a node added
-- under itself or under one of its own descendants, a scene added under a node, a parent link set
-- by hand, and a reorder asked of a node's wrong parent. Each is either refused with an error that
-- names the call and the reason, leaving the tree as it was, or takes its plain meaning; the tree is
-- drawn as it is listed, once a frame.
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()
-- 16 x 16, all white.
local white = stage.fixtures .. "sprites/b.png"

local counted, drawsPerFrame = stage.drawCounter()

-- The colour the last frame left at scene point (x, y).
local function pixel(x, y)
    local rgba = gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4)
    return string.format("%d,%d,%d", rgba[1], rgba[2], rgba[3])
end

local function sprite(x, y, colour)
    local s = kt.Sprite:create(white)
    s:setPosition(x, y)
    s:setColor(colour)
    return s
end

local function inScene(node)
    scene:addChild(node)
    return node
end

local function clear()
    scene:removeAllChildren()
    stage.settle()
end

local HAS_PARENT = "the node already has a parent; remove it from that parent first"
local ITSELF = "a node cannot be added to itself"
local CYCLE = "the node is an ancestor of this one; adding it would make a cycle"

-- ---- a node added while it has a parent ------------------------------------------------------

local function node()
    return kt.Node:create()
end
local function widget()
    return ktui.Widget:create()
end
local function page()
    return ktui.Layout:create()
end
local function whiteSprite()
    return kt.Sprite:create(white)
end
local function count(list)
    return #list
end

-- {name, the child, the container (in the scene), the add, its error, what the container keeps of
-- the child}. The child is already under a parent of its own, or, with old, under the parent that
-- function makes, by the function it gives. The add is refused, and the child stays where it was:
-- listed there once, drawn once, and gone from the frame once it is removed from there.
local rows = {
    {"Node:addChild(child)", node, node, function(c, child) c:addChild(child) end, "kt.Node:addChild: " .. HAS_PARENT},
    {"Node:addChild(child, z)", node, node, function(c, child) c:addChild(child, 3) end,
     "kt.Node:addChild: " .. HAS_PARENT},
    {"Node:addChild(child, z, tag)", node, node, function(c, child) c:addChild(child, 3, 7) end,
     "kt.Node:addChild: " .. HAS_PARENT},
    {"Node:addChild(child, z, name)", node, node, function(c, child) c:addChild(child, 3, "moved") end,
     "kt.Node:addChild: " .. HAS_PARENT},
    {"added twice to its own parent", node, nil, function(c, child) c:addChild(child) end,
     "kt.Node:addChild: " .. HAS_PARENT},
    {"a node of a scene that is not running", node, node, function(c, child) c:addChild(child) end,
     "kt.Node:addChild: " .. HAS_PARENT, old = function()
        local other = kt.Scene:create()
        local holder = kt.Node:create()
        other:addChild(holder)
        return holder, function(p, child) p:addChild(child) end, other
     end},
    {"addProtectedChild of a child", node, function() return kt.ProtectedNode:create() end,
     function(c, child) c:addProtectedChild(child) end, "kt.ProtectedNode:addProtectedChild: " .. HAS_PARENT},
    {"addProtectedChild of a protected child", node, function() return kt.ProtectedNode:create() end,
     function(c, child) c:addProtectedChild(child, 2) end, "kt.ProtectedNode:addProtectedChild: " .. HAS_PARENT,
     old = function()
        return kt.ProtectedNode:create(), function(p, child) p:addProtectedChild(child) end
     end},
    {"addChild of a protected child", node, nil, function(c, child) c:addChild(child) end,
     "kt.Node:addChild: " .. HAS_PARENT, old = function()
        return kt.ProtectedNode:create(), function(p, child) p:addProtectedChild(child) end
     end},
    {"ListView:pushBackCustomItem", widget, function() return ktui.ListView:create() end,
     function(c, child) c:pushBackCustomItem(child) end, "ktui.ListView:pushBackCustomItem: " .. HAS_PARENT,
     keeps = function(c) return count(c:getItems()) end},
    {"ListView:insertCustomItem", widget, function() return ktui.ListView:create() end,
     function(c, child) c:insertCustomItem(child, 0) end, "ktui.ListView:insertCustomItem: " .. HAS_PARENT,
     keeps = function(c) return count(c:getItems()) end},
    {"ListView:addChild", widget, function() return ktui.ListView:create() end,
     function(c, child) c:addChild(child, 0, 3) end, "kt.Node:addChild: " .. HAS_PARENT,
     keeps = function(c) return count(c:getItems()) end},
    {"ScrollView:addChild", node, function() return ktui.ScrollView:create() end,
     function(c, child) c:addChild(child) end, "kt.Node:addChild: " .. HAS_PARENT,
     keeps = function(c) return count(c:getInnerContainer():getChildren()) end},
    {"Layout:addChild", widget, function() return ktui.Layout:create() end, function(c, child) c:addChild(child) end,
     "kt.Node:addChild: " .. HAS_PARENT},
    {"PageView:addPage", page, function() return ktui.PageView:create() end, function(c, child) c:addPage(child) end,
     "ktui.PageView:addPage: " .. HAS_PARENT, keeps = function(c) return count(c:getPages()) end},
    {"PageView:insertPage", page, function() return ktui.PageView:create() end,
     function(c, child) c:insertPage(child, 0) end, "ktui.PageView:insertPage: " .. HAS_PARENT,
     keeps = function(c) return count(c:getPages()) end},
    {"PageView:addWidgetToPage of a new page", widget, function() return ktui.PageView:create() end,
     function(c, child) c:addWidgetToPage(child, 0, true) end, "ktui.PageView:addWidgetToPage: " .. HAS_PARENT,
     keeps = function(c) return count(c:getPages()) end},
    {"SpriteBatchNode:addChild", whiteSprite, function() return kt.SpriteBatchNode:create(white) end,
     function(c, child) c:addChild(child, 0, 2) end, "kt.Node:addChild: " .. HAS_PARENT,
     keeps = function(c) return count(c:getDescendants()) end},
    {"SpriteBatchNode:addSpriteWithoutQuad", whiteSprite, function() return kt.SpriteBatchNode:create(white) end,
     function(c, child) c:addSpriteWithoutQuad(child, 0, 0) end,
     "kt.SpriteBatchNode:addSpriteWithoutQuad: " .. HAS_PARENT, keeps = function(c) return count(c:getDescendants()) end},
    {"ParticleBatchNode:addChild", function() return kt.ParticleSystemQuad:createWithTotalParticles(10) end,
     function() return kt.ParticleBatchNode:createWithTexture(kt.Sprite:create(white):getTexture()) end,
     function(c, child) c:addChild(child, 0, 5) end, "kt.Node:addChild: " .. HAS_PARENT},
    {"ParallaxNode:addChild", node, function() return kt.ParallaxNode:create() end,
     function(c, child) c:addChild(child, 1, {x = 1, y = 1}, {x = 0, y = 0}) end, "kt.ParallaxNode:addChild: " .. HAS_PARENT},
}
for _, row in ipairs(rows) do
    local name, makeChild, makeContainer, add, expected = row[1], row[2], row[3], row[4], row[5]
    local old, place, root = kt.Node:create(), function(p, child) p:addChild(child) end, nil
    if row.old then
        old, place, root = row.old()
    end
    -- A scene of its own stays off the running one, held by the script.
    if root then
        root:retain()
    else
        inScene(old)
    end
    local child = counted(makeChild())
    child:retain()
    child:setLocalZOrder(4)
    child:setTag(9)
    place(old, child)
    local container = makeContainer and inScene(makeContainer()) or old
    local before = container:getChildrenCount()
    local kept = row.keeps and row.keeps(container)
    local running = root == nil
    check.eq(drawsPerFrame(), running and 1 or 0, name .. ": drawn before")

    check.eq(check.errorText(add, container, child), expected, name)
    check.eq(child:getParent(), old, name .. ": the parent")
    check.eq(container:getChildrenCount(), before, name .. ": the container's children")
    if row.keeps then
        check.eq(row.keeps(container), kept, name .. ": what the container keeps")
    end
    check.eq(child:getLocalZOrder(), 4, name .. ": the local z order")
    check.eq(child:getTag(), 9, name .. ": the tag")
    check.eq(child:isRunning(), running, name .. ": running")
    check.eq(drawsPerFrame(), running and 1 or 0, name .. ": drawn once a frame")

    -- Taken out of where it is, it is out of every list.
    if row.old and not root then
        old:removeProtectedChild(child)
    else
        child:removeFromParent()
    end
    check.eq(child:getParent(), nil, name .. ": the parent once removed")
    check.eq(drawsPerFrame(), 0, name .. ": drawn once removed")
    child:release()
    if root then
        root:release()
    end
    clear()
end

-- A child added back to its parent by a sibling's exit handler while the parent empties itself is
-- its child again, listed once.
do
    local parent = inScene(kt.Node:create())
    local first = counted(kt.Node:create())
    local second = kt.Node:create()
    parent:addChild(first)
    parent:addChild(second)
    step(1)
    second:registerScriptHandler(function(what)
        if what == "exit" then
            parent:addChild(first)
        end
    end)
    parent:removeAllChildren()
    check.eq(first:getParent(), parent, "added back: the parent")
    check.eq(parent:getChildrenCount(), 1, "added back: the children")
    check.eq(drawsPerFrame(), 1, "added back: drawn once a frame")
    first:removeFromParent()
    check.eq(parent:getChildrenCount(), 0, "added back, then removed: the children")
    check.eq(drawsPerFrame(), 0, "added back, then removed: drawn")
    clear()
end

-- A remove-all whose later child's exit handler moves the emptied node under a child taken out
-- before: the children that left are no longer listed, so the node is listed once where the
-- handler put it, holds none of them, and the tree is drawn without walking into a cycle. The
-- handlers run in the list's order. {name, the emptied node with first and second in it, the
-- remove-all, the old children it still lists}.
local leftRows = {
    {"removeAllChildren", function(first, second)
        local box = kt.Node:create()
        box:addChild(first)
        box:addChild(second)
        return box
     end, function(box) box:removeAllChildren() end, function(box) return box:getChildren() end},
    {"removeAllProtectedChildren", function(first, second)
        local box = kt.ProtectedNode:create()
        box:addProtectedChild(first, 0, 1)
        box:addProtectedChild(second, 0, 2)
        return box
     end, function(box) box:removeAllProtectedChildren() end, function(box)
        return {box:getProtectedChildByTag(1), box:getProtectedChildByTag(2)}
    end},
    {"a list view's removeAllItems", function(first, second)
        local box = ktui.ListView:create()
        box:setContentSize({width = 100, height = 100})
        box:pushBackCustomItem(first)
        box:pushBackCustomItem(second)
        return box
     end, function(box) box:removeAllItems() end, function(box)
        local listed = box:getItems()
        for _, child in ipairs(box:getInnerContainer():getChildren()) do
            listed[#listed + 1] = child
        end
        return listed
    end},
}
for _, row in ipairs(leftRows) do
    local name, make, removeAll, listed = row[1], row[2], row[3], row[4]
    local first, second = ktui.Widget:create(), ktui.Widget:create()
    local box = inScene(make(first, second))
    step(1)
    local heard, firstListed = {}, nil
    first:registerScriptHandler(function(what)
        if what == "exit" then
            heard[#heard + 1] = "first"
        end
    end)
    second:registerScriptHandler(function(what)
        if what ~= "exit" then
            return
        end
        heard[#heard + 1] = "second"
        firstListed = false
        for _, child in ipairs(listed(box)) do
            firstListed = firstListed or child == first
        end
        scene:addChild(first)
        box:removeFromParent()
        first:addChild(box)
    end)
    -- A list view is not what empties itself (its inner container is): the script holds it
    -- across the move.
    box:retain()
    removeAll(box)
    box:release()
    check.eq(table.concat(heard, ","), "first,second", name .. ": the handlers' order")
    check.eq(firstListed, false, name .. ": the child that left, listed in the next one's handler")
    check.eq(#listed(box), 0, name .. ": the old children still listed")
    check.eq(first:getParent(), scene, name .. ": first's parent")
    check.eq(box:getParent(), first, name .. ": the node's parent")
    local times = 0
    for _, child in ipairs(first:getChildren()) do
        times = times + (child == box and 1 or 0)
    end
    check.eq(times, 1, name .. ": listed under first")
    counted(box)
    check.eq(drawsPerFrame(), 1, name .. ": drawn once a frame")
    clear()
end

-- A remove-all whose first child's exit handler takes the emptied node out of the tree, with
-- cleanup, when nothing else holds it: the node's own cleanup cleans the children still listed,
-- and the remove-all, going on to each of them, does not clean it again. Every child's cleanup
-- handler runs once, and everything is freed. {name, make(children) -> the node, the remove-all}.
-- make(children) for a node that create makes, holding the children through add (addChild).
local function holding(create, add)
    return function(children)
        local box = create()
        for i, child in ipairs(children) do
            (add or box.addChild)(box, child, i)
        end
        return box
    end
end
-- A maker of a 100 x 100 view of class.
local function view(class)
    return function()
        local box = class:create()
        box:setContentSize({width = 100, height = 100})
        return box
    end
end
local listView, pageView = view(ktui.ListView), view(ktui.PageView)
local emptiedRows = {
    {"removeAllChildren", holding(function() return kt.Node:create() end),
     function(box) box:removeAllChildren() end},
    {"removeAllProtectedChildren",
     holding(function() return kt.ProtectedNode:create() end, function(box, child, i)
        box:addProtectedChild(child, 0, i)
     end), function(box) box:removeAllProtectedChildren() end},
    {"a list view's removeAllItems", holding(listView, function(box, child) box:pushBackCustomItem(child) end),
     function(box) box:removeAllItems() end},
    {"a scroll view's removeAllChildren", holding(function() return ktui.ScrollView:create() end),
     function(box) box:removeAllChildren() end},
    {"a layout's removeAllChildren", holding(function() return ktui.Layout:create() end),
     function(box) box:removeAllChildren() end},
    {"a menu's removeAllChildren", holding(function() return kt.Menu:create() end),
     function(box) box:removeAllChildren() end},
    {"a page view's removeAllPages", holding(pageView, function(box, child) box:addPage(child) end),
     function(box) box:removeAllPages() end},
}
for _, row in ipairs(emptiedRows) do
    local name, make, removeAll = row[1], row[2], row[3]
    local children = {ktui.Layout:create(), ktui.Layout:create(), ktui.Layout:create()}
    local box = inScene(make(children))
    step(1)
    local cleanups = {0, 0, 0}
    for i, child in ipairs(children) do
        child:registerScriptHandler(function(what)
            if what == "cleanup" then
                cleanups[i] = cleanups[i] + 1
            elseif what == "exit" and i == 1 then
                box:removeFromParent()
            end
        end)
    end
    removeAll(box)
    check.eq(table.concat(cleanups, ","), "1,1,1", name .. ": each child's cleanups")
    stage.settle()
    check.truthy(tolua.isnull(box), name .. ": the node is freed")
    for i, child in ipairs(children) do
        check.truthy(tolua.isnull(child), name .. ": child " .. i .. " is freed")
    end
    clear()
end

-- A remove-all during which the second child's exit handler adds a fresh node, and takes back the
-- first child, which left before it: the walk offers every node added on the way once, in whatever
-- order the adds come, so the fresh node leaves too, with its exit and cleanup; the child taken
-- back, offered already, stays, drawn once. {order, adds(add, fresh, first), first stays}.
local addOrders = {
    {"the fresh node", function(add, fresh) add(fresh) end, false},
    {"the fresh node, then the child taken back", function(add, fresh, first)
        add(fresh)
        add(first)
     end, true},
    {"the child taken back, then the fresh node", function(add, fresh, first)
        add(first)
        add(fresh)
     end, true},
}
-- {name, make() -> the node, add(node, child), the remove-all}.
local addRows = {
    {"removeAllChildren", function() return kt.Node:create() end,
     function(box, child) box:addChild(child) end, function(box) box:removeAllChildren() end},
    {"removeAllProtectedChildren", function() return kt.ProtectedNode:create() end,
     function(box, child) box:addProtectedChild(child) end,
     function(box) box:removeAllProtectedChildren() end},
    {"a list view's removeAllItems", listView, function(box, child) box:pushBackCustomItem(child) end,
     function(box) box:removeAllItems() end},
}
for _, row in ipairs(addRows) do
    local kind, make, add, removeAll = row[1], row[2], row[3], row[4]
    for _, order in ipairs(addOrders) do
        local name = kind .. ", " .. order[1]
        local box = inScene(make())
        local first, second = counted(ktui.Widget:create()), ktui.Widget:create()
        add(box, first)
        add(box, second)
        step(1)
        local fresh = counted(ktui.Widget:create())
        local heard = {}
        fresh:registerScriptHandler(function(what)
            heard[#heard + 1] = what
        end)
        second:registerScriptHandler(function(what)
            if what == "exit" then
                order[2](function(child) add(box, child) end, fresh, first)
            end
        end)
        removeAll(box)
        check.eq(not tolua.isnull(first) and first:getParent() ~= nil, order[3],
                 name .. ": the child taken back stays")
        check.truthy(tolua.isnull(fresh) or fresh:getParent() == nil, name .. ": the fresh node left")
        check.eq(table.concat(heard, " "), "enter enterTransitionFinish exitTransitionStart exit cleanup",
                 name .. ": the fresh node's events")
        check.eq(drawsPerFrame(), order[3] and 1 or 0, name .. ": drawn")
        if kind == "a list view's removeAllItems" then
            check.eq(#box:getItems(), order[3] and 1 or 0, name .. ": the items")
        end
        clear()
    end
end

-- A remove-all whose first child's exit handler takes the emptied node out of the tree, and whose
-- second child's cleanup handler, run by the node's own cleanup on the way, adds a fresh node: the
-- remove-all, around that cleanup, still offers the fresh node, which leaves with the others,
-- cleaned once. The script keeps the emptied node, as a pool would.
do
    local box = inScene(kt.Node:create())
    local first, second = kt.Node:create(), kt.Node:create()
    box:addChild(first)
    box:addChild(second)
    step(1)
    local fresh = kt.Node:create()
    fresh:retain()
    local cleanups = 0
    fresh:registerScriptHandler(function(what)
        if what == "cleanup" then
            cleanups = cleanups + 1
        end
    end)
    first:registerScriptHandler(function(what)
        if what == "exit" then
            box:removeFromParent()
        end
    end)
    second:registerScriptHandler(function(what)
        if what == "cleanup" and fresh:getParent() == nil and cleanups == 0 then
            box:addChild(fresh)
        end
    end)
    -- Kept by the script, so that what it still lists shows.
    box:retain()
    box:removeAllChildren()
    check.eq(box:getChildrenCount(), 0, "a node added in the emptied node's own cleanup: the children")
    check.eq(fresh:getParent(), nil, "a node added in the emptied node's own cleanup: its parent")
    check.eq(cleanups, 1, "a node added in the emptied node's own cleanup: its cleanups")
    box:release()
    fresh:release()
    clear()
end

-- ---- cycles ------------------------------------------------------------------------------------

-- {name, a tree it builds, the add that would close a cycle, its error}. The tree is off the scene
-- unless the row puts it there; after the refusal a frame is drawn, and the off-scene nodes are
-- freed when nothing holds them (a cycle would hold itself).
local cycleRows = {
    {"a node added to itself", function()
        local a = kt.Node:create()
        return {a = a}
     end, function(t) t.a:addChild(t.a) end, "kt.Node:addChild: " .. ITSELF},
    {"a node added to its child", function()
        local t = {a = kt.Node:create(), b = kt.Node:create()}
        t.a:addChild(t.b)
        return t
     end, function(t) t.b:addChild(t.a) end, "kt.Node:addChild: " .. CYCLE},
    {"a node added to its grandchild, with a tag", function()
        local t = {a = kt.Node:create(), b = kt.Node:create(), c = kt.Node:create()}
        t.a:addChild(t.b)
        t.b:addChild(t.c)
        return t
     end, function(t) t.c:addChild(t.a, 0, 1) end, "kt.Node:addChild: " .. CYCLE},
    {"a protected node added to its protected child", function()
        local t = {a = kt.ProtectedNode:create(), b = kt.Node:create()}
        t.a:addProtectedChild(t.b)
        return t
     end, function(t) t.b:addChild(t.a) end, "kt.Node:addChild: " .. CYCLE},
    {"a node added as a protected child of its child", function()
        local t = {a = kt.Node:create(), b = kt.ProtectedNode:create()}
        t.a:addChild(t.b)
        return t
     end, function(t) t.b:addProtectedChild(t.a) end, "kt.ProtectedNode:addProtectedChild: " .. CYCLE},
    {"a scroll view added to itself", function()
        return {a = ktui.ScrollView:create()}
     end, function(t) t.a:addChild(t.a) end, "kt.Node:addChild: " .. CYCLE},
    {"the running scene added under one of its nodes", function()
        local holder = kt.Node:create()
        scene:addChild(holder)
        return {holder = holder, inScene = true}
     end, function(t) t.holder:addChild(scene) end, "kt.Node:addChild: " .. CYCLE},
}
for _, row in ipairs(cycleRows) do
    local name, build, add, expected = row[1], row[2], row[3], row[4]
    local t = build()
    check.eq(check.errorText(add, t), expected, name)
    check.eq(scene:getParent(), nil, name .. ": the scene's parent")
    if not t.inScene then
        check.eq(t.a:getParent(), nil, name .. ": the top node's parent")
    end
    step(1)
    check.eq(director:getRunningScene(), scene, name .. ": the running scene")
    if not t.inScene then
        stage.settle()
        for key, value in pairs(t) do
            check.truthy(tolua.isnull(value), name .. ": " .. key .. " is freed")
        end
    end
    clear()
end

-- Off the scene, the second of two adds that would hold each other.
do
    local a, b = kt.Node:create(), kt.Node:create()
    a:addChild(b)
    check.eq(check.errorText(function() b:addChild(a) end), "kt.Node:addChild: " .. CYCLE, "a pair")
    stage.settle()
    check.truthy(tolua.isnull(a) and tolua.isnull(b), "a pair: both freed")
end

-- ---- a scene under a node ----------------------------------------------------------------------

-- The nested scene's nodes draw once a frame, through the running scene's cameras only, and so do
-- the running scene's own.
do
    local mark = inScene(counted(sprite(100, 100, {r = 255, g = 255, b = 255})))
    mark:setOpacity(128)
    check.eq(drawsPerFrame(), 1, "a scene nested: drawn alone")
    local alone = pixel(100, 100)
    local holder = inScene(kt.Node:create())
    local nested = counted(kt.Scene:create())
    holder:addChild(nested)
    check.eq(drawsPerFrame(), 2, "a scene nested: each drawn once a frame")
    check.eq(pixel(100, 100), alone, "a scene nested: the running scene's node drawn once")
    holder:removeChild(nested)
    check.eq(drawsPerFrame(), 1, "a scene nested, then removed")
    clear()
end

-- ---- the parent link -----------------------------------------------------------------------------

local TAKES_ADD = "kt.Node:setParent: a node takes its parent from addChild; remove it from its parent and add "
                  .. "it to the new one"
local STILL_CHILD = "kt.Node:setParent: the node is still its parent's child; use removeFromParent() instead"
-- {name, where the icon is (nil: nowhere), what setParent is given, the error (nil: none)}.
local parentRows = {
    {"a node without a parent given one", nil, "panel", TAKES_ADD},
    {"a child given another parent", "home", "panel", TAKES_ADD},
    {"a child given none", "home", nil, STILL_CHILD},
    {"a child given its own parent", "home", "home", nil},
    {"a node without a parent given none", nil, nil, nil},
}
for _, row in ipairs(parentRows) do
    local name, at, given, expected = row[1], row[2], row[3], row[4]
    local nodes = {home = inScene(kt.Node:create()), panel = inScene(kt.Node:create())}
    local icon = counted(kt.Node:create())
    icon:retain()
    if at then
        nodes[at]:addChild(icon)
    end
    check.eq(check.errorText(function() icon:setParent(given and nodes[given]) end), expected, name)
    check.eq(icon:getParent(), at and nodes[at], name .. ": the parent")
    check.eq(drawsPerFrame(), at and 1 or 0, name .. ": drawn")
    -- The panel goes, and the icon is taken out where it is.
    nodes.panel:removeFromParent()
    nodes.panel = nil
    stage.settle()
    icon:removeFromParent()
    check.eq(icon:getParent(), nil, name .. ": the parent once removed")
    check.eq(drawsPerFrame(), 0, name .. ": drawn once removed")
    icon:release()
    clear()
end

-- ---- a reorder asked of the wrong parent --------------------------------------------------------

-- Red below green where they overlap; a reorder of red asked of another node changes nothing, not
-- even once its real parent sorts its children again.
local reorders = {
    {"Node:reorderChild", function() return kt.Node:create() end, function(o, s) o:reorderChild(s, 5) end},
    {"ProtectedNode:reorderProtectedChild", function() return kt.ProtectedNode:create() end,
     function(o, s) o:reorderProtectedChild(s, 5) end},
}
for _, row in ipairs(reorders) do
    local name, makeOther, reorder = row[1], row[2], row[3]
    local parent = inScene(kt.Node:create())
    local other = inScene(makeOther())
    local red = sprite(100, 100, {r = 255, g = 0, b = 0})
    parent:addChild(red)
    parent:addChild(sprite(104, 100, {r = 0, g = 255, b = 0}))
    step(1)
    check.eq(pixel(102, 100), "0,255,0", name .. ": green on top before")
    local arrival = red:getOrderOfArrival()
    reorder(other, red)
    check.eq(red:getLocalZOrder(), 0, name .. ": the local z order")
    check.eq(red:getOrderOfArrival(), arrival, name .. ": the order of arrival")
    parent:addChild(kt.Node:create())
    step(1)
    check.eq(pixel(102, 100), "0,255,0", name .. ": green on top after")
    clear()
end
