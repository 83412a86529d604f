-- Containers whose child's enter, exit or cleanup handler closes them (a panel closed by its own
-- content), or takes the child straight out again, in the middle of the container's own add or
-- remove: the call ends on a live container or none, the container's own records (a list's items,
-- a page view's pages, a batch node's quads) hold only what is still a child, and everything is
-- freed once let go.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local fixtures = stage.fixtures
-- 16 x 16, all white.
local white = fixtures .. "sprites/b.png"
local settle = stage.settle

local function gone(object, what)
    check.truthy(tolua.isnull(object), what .. " is freed")
end

local function node()
    return kt.Node:create()
end

local function widget()
    local w = ktui.Layout:create()
    w:setContentSize({width = 40, height = 20})
    return w
end

local function contains(vector, object)
    for _, item in ipairs(vector) do
        if item == object then
            return true
        end
    end
    return false
end

-- Each container: make() -> container (its parent puts it on the scene), child() -> the kind of
-- child it takes, adds = {name = add(container, child)}, removes = {name = remove(container, child)}
-- (adding with the first add of the row), holds(container, child) -> whether its own records still
-- hold the child.
local containers = {
    {"Layout", make = function() return ktui.Layout:create() end, child = node,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
        ["addChild(child, z, name)"] = function(c, child) c:addChild(child, 0, "child") end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
        ["removeAllChildrenWithCleanup"] = function(c) c:removeAllChildrenWithCleanup(true) end,
        ["the child's removeFromParent"] = function(_, child) child:removeFromParent() end,
     }},
    {"ScrollView", make = function() return ktui.ScrollView:create() end, child = node,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
        ["addChild(child, z, name)"] = function(c, child) c:addChild(child, 0, "child") end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
        ["the child's removeFromParent"] = function(_, child) child:removeFromParent() end,
     }},
    {"ListView", make = function() return ktui.ListView:create() end, child = widget,
     adds = {
        ["pushBackCustomItem"] = function(c, child) c:pushBackCustomItem(child) end,
        ["insertCustomItem"] = function(c, child) c:insertCustomItem(child, 0) end,
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
        ["addChild(child, z, tag)"] = function(c, child) c:addChild(child, 0, 3) end,
     },
     removes = {
        ["removeItem"] = function(c, child) c:removeItem(c:getIndex(child)) end,
        ["removeLastItem"] = function(c) c:removeLastItem() end,
        ["removeAllItems"] = function(c) c:removeAllItems() end,
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
        ["the item's removeFromParent"] = function(_, child) child:removeFromParent() end,
     },
     holds = function(c, child) return c:getIndex(child) ~= -1 or contains(c:getItems(), child) end},
    {"PageView", make = function()
        local pages = ktui.PageView:create()
        pages:setContentSize({width = 40, height = 20})
        -- A page of its own first, so that an insertion goes before it.
        pages:addPage(ktui.Layout:create())
        return pages
     end, child = widget,
     adds = {
        ["addPage"] = function(c, child) c:addPage(child) end,
        ["insertPage"] = function(c, child) c:insertPage(child, 0) end,
     },
     removes = {
        ["removePage"] = function(c, child) c:removePage(child) end,
        ["removePageAtIndex"] = function(c) c:removePageAtIndex(1) end,
        ["removeAllPages"] = function(c) c:removeAllPages() end,
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["the page's removeFromParent"] = function(_, child) child:removeFromParent() end,
     },
     holds = function(c, child) return contains(c:getPages(), child) end},
    {"SpriteBatchNode", make = function() return kt.SpriteBatchNode:create(white) end,
     child = function() return kt.Sprite:create(white) end,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
        ["addChild(child, z, name)"] = function(c, child) c:addChild(child, 0, "child") end,
        ["addSpriteWithoutQuad"] = function(c, child) c:addSpriteWithoutQuad(child, 0, 0) end,
     },
     -- A sprite added without a quad is the tile map's, taken out by it alone.
     closingOnly = {["addSpriteWithoutQuad"] = true},
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
        ["removeChildAtIndex"] = function(c) c:removeChildAtIndex(0, true) end,
     }},
    {"ParticleBatchNode", make = function()
        return kt.ParticleBatchNode:createWithTexture(kt.Sprite:create(white):getTexture())
     end, child = function() return kt.ParticleSystemQuad:createWithTotalParticles(10) end,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
        ["addChild(child, z, name)"] = function(c, child) c:addChild(child, 0, "child") end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
        ["removeChildAtIndex"] = function(c) c:removeChildAtIndex(0, true) end,
     }},
    {"armature BatchNode", make = function() return kts.BatchNode:create() end,
     child = function() return kts.Armature:create() end,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
        ["addChild(child, z, name)"] = function(c, child) c:addChild(child, 0, "child") end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
     }},
    {"Scene inside a node", make = function() return kt.Scene:create() end, child = node,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
     }},
    {"ParallaxNode", make = function() return kt.ParallaxNode:create() end, child = node,
     adds = {
        ["addChild(child, z, ratio, offset)"] = function(c, child)
            c:addChild(child, 0, {x = 0.5, y = 0.5}, {x = 0, y = 0})
        end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
     }},
    {"Menu", make = function() return kt.Menu:create() end,
     child = function() return kt.MenuItemFont:create("ok") end,
     adds = {
        ["addChild(child)"] = function(c, child) c:addChild(child) end,
     },
     removes = {
        ["removeChild"] = function(c, child) c:removeChild(child, true) end,
        ["removeAllChildren"] = function(c) c:removeAllChildren() end,
     }},
}

local function sortedKeys(t)
    local keys = {}
    for key in pairs(t) do
        keys[#keys + 1] = key
    end
    table.sort(keys)
    return keys
end

-- The container on the scene, inside a holder node: only the holder keeps it once the frame ended.
local function placed(row)
    local holder = kt.Node:create()
    scene:addChild(holder)
    local container = row.make()
    holder:addChild(container)
    return holder, container
end

-- A child made for an add is the script's until its handler runs: then only the container holds it.
local function letGo(t)
    if t.kept then
        t.kept = false
        t.child:release()
    end
end

-- What the child's handler does on its event.
local actions = {
    {"closes the container", function(t)
        t.container:removeFromParent()
        letGo(t)
    end},
    {"takes the child out again", function(t)
        t.child:removeFromParent()
        letGo(t)
    end},
}

local function run(row, operation, perform, event, action, firstAdd)
    local name = string.format("%s, %s, the child's %s handler %s", row[1], operation, event, action[1])
    local t = {}
    t.holder, t.container = placed(row)
    t.child = row.child()
    if firstAdd then
        firstAdd(t.container, t.child)
    else
        t.child:retain()
        t.kept = true
    end
    settle()
    local handled = 0
    t.child:registerScriptHandler(function(what)
        if what == event then
            handled = handled + 1
            action[2](t)
        end
    end)
    perform(t.container, t.child)
    check.eq(handled, 1, name .. ": the handler ran once")
    if tolua.isnull(t.container) or t.container:getParent() == nil then
        settle()
        gone(t.container, name .. ": the closed container")
    else
        -- It lives on with the child out, in its records too, and draws.
        check.truthy(tolua.isnull(t.child) or t.child:getParent() == nil, name .. ": the child is out")
        if row.holds then
            check.eq(row.holds(t.container, t.child), false, name .. ": its records let the child go")
        end
        step(1)
        t.holder:removeAllChildren()
        settle()
        gone(t.container, name .. ": the container, let go")
    end
    gone(t.child, name .. ": the child")
    t.holder:removeFromParent()
    settle()
end

for _, row in ipairs(containers) do
    for _, operation in ipairs(sortedKeys(row.adds)) do
        for i, action in ipairs(actions) do
            if i == 1 or not (row.closingOnly and row.closingOnly[operation]) then
                run(row, operation, row.adds[operation], "enter", action, nil)
            end
        end
    end
    local firstAdd = row.adds[sortedKeys(row.adds)[1]]
    for _, operation in ipairs(sortedKeys(row.removes)) do
        for _, event in ipairs({"exit", "cleanup"}) do
            -- Leaving, the child taking itself out again is the node's own business: closing the
            -- container is what the container must survive.
            run(row, operation, row.removes[operation], event, actions[1], firstAdd)
        end
    end
end

-- A bitmap-font label in its own holder in the scene, whose first letter's handler closes the label
-- on event. Returns the holder, the label, the letter and how often the handler ran so far.
local function labelClosedByItsLetter(event)
    local holder = kt.Node:create()
    scene:addChild(holder)
    local label = kt.Label:createWithBMFont(fixtures .. "fonts/boxes.fnt", "AB")
    holder:addChild(label)
    settle()
    local letter = label:getLetter(0)
    settle()
    local handled = 0
    if letter then
        letter:registerScriptHandler(function(what)
            if what == event then
                handled = handled + 1
                label:removeFromParent()
            end
        end)
    end
    return holder, label, letter, function() return handled end
end

-- A shorter text drops what showed the old one when the label lays it out again: a letter past
-- its end, or a system-font label's picture of its text. Given a handler, that child's exit
-- closes the label in the middle of the layout. A frame passes first, so that nothing but its
-- parent holds the label then. {label, its child that the new text drops}.
local ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local labels = {
    {"a bitmap-font label's letter", function()
        local label = kt.Label:createWithBMFont(fixtures .. "fonts/boxes.fnt", "AB")
        return label, function() return label:getLetter(1) end
    end},
    {"a TrueType label's letter", function()
        local label = kt.Label:createWithTTF("AB", ttf, 20)
        return label, function() return label:getLetter(1) end
    end},
    {"a system-font label's text picture", function()
        local label = kt.Label:createWithSystemFont("AB", "sans", 20)
        return label, function() return label:getChildren()[1] end
    end, letterless = true},
}
-- {what lays the new text out}
local relayouts = {
    {"the next frame's drawing", function() end},
    {"getContentSize", function(label) label:getContentSize() end},
    {"getStringNumLines", function(label) label:getStringNumLines() end},
    {"getLetter", function(label) label:getLetter(0) end, letters = true},
}
for _, kind in ipairs(labels) do
    for _, relayout in ipairs(relayouts) do
        if not (relayout.letters and kind.letterless) then
            local name = string.format("Label, %s closes the label, laid out by %s", kind[1], relayout[1])
            local holder = kt.Node:create()
            scene:addChild(holder)
            local label, dropped = kind[2]()
            holder:addChild(label)
            settle()
            local child = dropped()
            check.truthy(child, name .. ": the child is there")
            settle()
            local handled = 0
            child:registerScriptHandler(function(what)
                if what == "exit" then
                    handled = handled + 1
                    label:removeFromParent()
                end
            end)
            label:setString("A")
            relayout[2](label)
            settle()
            check.eq(handled, 1, name .. ": the handler ran once")
            check.eq(holder:getChildrenCount(), 0, name .. ": the label left")
            gone(label, name .. ": the label")
            gone(child, name .. ": the child")
            holder:removeFromParent()
            settle()
        end
    end
end

-- A label's own letter, given a handler, closes the label while the label empties itself: taking
-- its letters out, or in a reset, which a font that fails to load makes before the call reports the
-- failure. The label goes once let go. {what empties the label, the call, what a reset answers}
local emptyings = {
    {"removeAllChildren", function(label) label:removeAllChildren() end},
    {"removeChild", function(label, letter) label:removeChild(letter, true) end},
    {"a reset by setBMFontFilePath", function(label) return label:setBMFontFilePath("missing.fnt") end, false},
    {"a reset by setTTFConfig", function(label)
        return label:setTTFConfig({fontFilePath = "missing.ttf", fontSize = 20})
    end, false},
    {"a reset by setCharMap", function(label) return label:setCharMap("missing.png", 10, 10, 32) end, false},
}
for _, event in ipairs({"exit", "cleanup"}) do
    for _, emptying in ipairs(emptyings) do
        local name = string.format("Label, a letter's %s closes the label emptied by %s", event, emptying[1])
        local holder, label, letter, handled = labelClosedByItsLetter(event)
        check.truthy(letter, name .. ": the letter is there")
        local answer = emptying[2](label, letter)
        if emptying[3] ~= nil then
            check.eq(answer, emptying[3], name .. ": the font is refused")
        end
        check.eq(handled(), 1, name .. ": the handler ran once")
        check.eq(holder:getChildrenCount(), 0, name .. ": the label left")
        settle()
        gone(label, name .. ": the label")
        gone(letter, name .. ": the letter")
        holder:removeFromParent()
        settle()
    end
end
