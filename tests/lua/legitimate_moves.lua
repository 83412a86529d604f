-- Moves a game makes all the time: a node given up by what showed it (a bone's display, a protected
-- child, a rich text's custom node) and placed somewhere else. The move takes, the node is drawn
-- once a frame where it went, and it can be taken out and added again; a push of a node that is
-- still elsewhere is refused at the push, with nothing changed.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local white = {r = 255, g = 255, b = 255}
local image = stage.fixtures .. "sprites/b.png"

local counted, drawsPerFrame = stage.drawCounter()

local function clear()
    scene:removeAllChildren()
    stage.settle()
end

local function particles()
    return kt.ParticleSystemQuad:createWithTotalParticles(10)
end

-- An armature in the scene whose bone shows two sprites, then the node as display 2.
local function shownByBone(node)
    local armature = kts.Armature:create()
    scene:addChild(armature)
    local bone = kts.Bone:create("arm")
    armature:addBone(bone, "")
    bone:addDisplay(kt.Sprite:create(image), 0)
    bone:addDisplay(kt.Sprite:create(image), 1)
    bone:addDisplay(node, 2)
    bone:changeDisplayWithIndex(2, true)
    step(1)
    return {armature = armature, bone = bone}
end

local function toScene(node)
    node:removeFromParent()
    scene:addChild(node)
end

local function richText()
    local rich = ktui.RichText:create()
    rich:ignoreContentAdaptWithSize(true)
    return rich
end

-- Two rich texts in the scene, the second drawn (and laid out) first; the first shows the node.
local function shownByRichText(node)
    node:setContentSize({width = 10, height = 10})
    local t = {second = richText(), first = richText()}
    scene:addChild(t.second)
    scene:addChild(t.first)
    t.element = ktui.RichElementCustomNode:create(1, white, 255, node)
    t.first:pushBackElement(t.element)
    step(1)
    return t
end

local function toSecondRichText(t, node)
    t.second:pushBackElement(ktui.RichElementCustomNode:create(2, white, 255, node))
end

-- The rich text a node shows in: its parent is the rich text's own holder of laid-out nodes.
local function richTextOf(node)
    local holder = node:getParent()
    return holder and holder:getParent()
end

-- {name, the node, what shows it first, the move, where the node is after it, how it is given up
-- again (default: removeFromParent)}.
local rows = {
    {"a particle display the bone switched from, then removed", particles, shownByBone, function(t, node)
        t.bone:changeDisplayWithIndex(0, true)
        check.eq(node:getParent(), t.armature, "placed in the armature's space while its bone keeps it")
        t.bone:removeDisplay(2)
        toScene(node)
    end, function() return scene end},
    {"a particle display removed while shown", particles, shownByBone, function(t, node)
        t.bone:removeDisplay(2)
        toScene(node)
    end, function() return scene end},
    {"a particle display replaced by another", particles, shownByBone, function(t, node)
        t.bone:addDisplay(kt.Sprite:create(image), 2)
        toScene(node)
    end, function() return scene end},
    {"a particle display whose bone left the armature, which then went", particles, shownByBone, function(t, node)
        t.bone:retain()
        t.armature:removeBone(t.bone, true)
        t.armature:removeFromParent()
        t.armature = nil
        stage.settle()
        t.bone:removeDisplay(2)
        t.bone:release()
        toScene(node)
    end, function() return scene end},
    {"a protected child", function() return kt.Node:create() end, function(node)
        local holder = kt.ProtectedNode:create()
        scene:addChild(holder)
        holder:addProtectedChild(node)
        return {holder = holder}
    end, function(_, node) toScene(node) end, function() return scene end},
    {"a rich text's node, its element removed, pushed to another", function() return kt.Node:create() end,
     shownByRichText, function(t, node)
        t.first:removeElement(t.element)
        toSecondRichText(t, node)
    end, function(t) return t.second end, function(t) t.second:removeElement(0) end, at = richTextOf},
    {"a rich text's node, its element removed by index, inserted in another", function() return kt.Node:create() end,
     shownByRichText, function(t, node)
        t.first:removeElement(0)
        t.second:insertElement(ktui.RichElementCustomNode:create(2, white, 255, node), 0)
    end, function(t) return t.second end, function(t) t.second:removeElement(0) end, at = richTextOf},
}
for _, row in ipairs(rows) do
    local name, make, show, move, where = row[1], row[2], row[3], row[4], row[5]
    local leave = row[6] or function(_, node) node:removeFromParent() end
    local at = row.at or function(node) return node:getParent() end
    local node = counted(make())
    node:retain()
    local t = show(node)
    check.eq(drawsPerFrame(), 1, name .. ": drawn before")

    check.eq(check.errorText(move, t, node), nil, name .. ": the move")
    check.eq(drawsPerFrame(), 1, name .. ": drawn once a frame")
    check.eq(at(node), where(t), name .. ": where it went")

    -- Given up again, it is free to go anywhere.
    leave(t, node)
    check.eq(node:getParent(), nil, name .. ": the parent once given up")
    check.eq(drawsPerFrame(), 0, name .. ": drawn once given up")
    check.eq(check.errorText(function() scene:addChild(node) end), nil, name .. ": added again")
    check.eq(node:getParent(), scene, name .. ": the parent once added again")
    check.eq(drawsPerFrame(), 1, name .. ": drawn once added again")
    node:release()
    clear()
end

-- ---- a rich text given a node that is elsewhere --------------------------------------------------

local HAS_PARENT = "the node already has a parent; remove it from that parent first"
-- {name, where the node is, the push, its error}. The push is refused: the node stays where it was,
-- drawn once a frame, and the rich text shows nothing.
local refusals = {
    {"pushBackElement of a node in the scene", function(node) scene:addChild(node) end,
     function(rich, element) rich:pushBackElement(element) end, "ktui.RichText:pushBackElement: " .. HAS_PARENT},
    {"insertElement of a node in the scene", function(node) scene:addChild(node) end,
     function(rich, element) rich:insertElement(element, 0) end, "ktui.RichText:insertElement: " .. HAS_PARENT},
    {"pushBackElement of a node another rich text shows", function(node)
        local other = richText()
        scene:addChild(other)
        other:pushBackElement(ktui.RichElementCustomNode:create(1, white, 255, node))
        step(1)
    end, function(rich, element) rich:pushBackElement(element) end, "ktui.RichText:pushBackElement: " .. HAS_PARENT},
}
for _, row in ipairs(refusals) do
    local name, place, push, expected = row[1], row[2], row[3], row[4]
    local node = counted(kt.Node:create())
    node:setContentSize({width = 10, height = 10})
    place(node)
    local parent = node:getParent()
    local rich = richText()
    scene:addChild(rich)
    local element = ktui.RichElementCustomNode:create(2, white, 255, node)
    check.eq(check.errorText(push, rich, element), expected, name)
    check.eq(drawsPerFrame(), 1, name .. ": drawn once a frame")
    check.eq(node:getParent(), parent, name .. ": the parent")
    check.eq(rich:getContentSize().width, 0, name .. ": what the rich text shows")
    -- Nothing was kept: the rich text's only element is the one pushed now.
    rich:pushBackElement(ktui.RichElementText:create(0, white, 255, "A", "", 20))
    rich:removeElement(0)
    step(1)
    check.eq(rich:getContentSize().width, 0, name .. ": no element kept")
    clear()
end

-- ---- a rich text whose node is taken elsewhere before it is laid out ----------------------------

-- {name, whether the rich text takes the size of its content, what takes the node (given the rich
-- text, the node and where the script puts it), how the layout comes, its error}. The layout's add
-- of the node is refused and leaves the node as the script left it: where it was put, not moved,
-- re-anchored or recoloured, drawn once a frame; the rich text shows the rest.
local red = {r = 255, g = 0, b = 0}
local function takenFirst(_, node, where)
    where:addChild(node)
end
-- The node of an element before it takes the node when it enters, as the layout adds it.
local function takenByAnEarlierNode(rich, node, where)
    local opener = kt.Node:create()
    opener:setContentSize({width = 10, height = 10})
    opener:registerScriptHandler(function(event)
        if event == "enter" and not node:getParent() then
            where:addChild(node)
        end
    end)
    rich:insertElement(ktui.RichElementCustomNode:create(3, white, 255, opener), 0)
end
local function inTheVisit()
    step(1)
end
local function byTheScript(rich)
    rich:formatText()
end
local taken = {
    {"taken, then laid out in the visit", true, takenFirst, inTheVisit, nil},
    {"taken, then laid out by the script", true, takenFirst, byTheScript, "ktui.RichText:formatText: " .. HAS_PARENT},
    {"taken, then laid out at a fixed size", false, takenFirst, inTheVisit, nil},
    {"taken by an earlier node's enter handler as the layout runs", false, takenByAnEarlierNode, inTheVisit, nil},
}
for _, row in ipairs(taken) do
    local name, fits, take, layOut, expected = row[1], row[2], row[3], row[4], row[5]
    local where = kt.Node:create()
    scene:addChild(where)
    local node = counted(kt.Node:create())
    node:setContentSize({width = 10, height = 10})
    node:setPosition(7, 9)
    node:setAnchorPoint({x = 0.25, y = 0.75})
    node:setColor({r = 10, g = 20, b = 30})
    node:setOpacity(200)
    local rich = richText()
    if not fits then
        rich:ignoreContentAdaptWithSize(false)
        rich:setContentSize({width = 100, height = 40})
    end
    scene:addChild(rich)
    rich:pushBackElement(ktui.RichElementText:create(0, white, 255, "A", "", 20))
    rich:pushBackElement(ktui.RichElementCustomNode:create(2, red, 100, node))
    take(rich, node, where)

    check.eq(check.errorText(layOut, rich), expected, name .. ": the layout's error")
    check.eq(node:getParent(), where, name .. ": the parent")
    check.eq(node:getPositionX() .. "," .. node:getPositionY(), "7,9", name .. ": the position")
    local anchor = node:getAnchorPoint()
    check.eq(anchor.x .. "," .. anchor.y, "0.25,0.75", name .. ": the anchor")
    local color = node:getColor()
    check.eq(color.r .. "," .. color.g .. "," .. color.b, "10,20,30", name .. ": the colour")
    check.eq(node:getOpacity(), 200, name .. ": the opacity")
    if fits then
        check.near(rich:getContentSize().width, kt.Label:createWithSystemFont("A", "", 20):getContentSize().width,
                   name .. ": the rich text's width, the word's alone")
    end
    check.eq(drawsPerFrame(), 1, name .. ": drawn once a frame")
    clear()
end
