-- Nothing keeps a pointer to a bone that is gone: a display the bone let go (a child armature, a
-- skin) is a free node, a display manager a script made for a bone keeps that bone alive, and a
-- bone's own manager serves no other bone.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local settle = stage.settle
-- 16 x 16, all white.
local white = stage.fixtures .. "sprites/b.png"

local function gone(object)
    return object == nil or tolua.isnull(object)
end

-- Whether the last frame lit the scene point (x, y): the scene is black where nothing draws.
local function lit(x, y)
    local rgba = gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4)
    return rgba[1] + rgba[2] + rgba[3] > 300
end

-- An armature in the scene, away from the origin, whose bone "arm" shows a sprite as display 0.
local function shownArmature()
    local armature = kts.Armature:create()
    armature:setPosition(300, 200)
    scene:addChild(armature)
    local bone = kts.Bone:create("arm")
    armature:addBone(bone, "")
    bone:addDisplay(kt.Sprite:create(white), 0)
    bone:changeDisplayWithIndex(0, true)
    step(1)
    return armature, bone
end

-- How the bone goes.
local goes = {
    {"removeBone", function(armature, bone) armature:removeBone(bone, true) end},
    {"its armature freed", function(armature) armature:removeFromParent() end},
}

-- How the bone lets its display 1 go.
local letGoes = {
    {"removeDisplay at an index not shown", function(bone) bone:removeDisplay(1) end},
    {"removeDisplay while shown", function(bone)
        bone:changeDisplayWithIndex(1, true)
        bone:removeDisplay(1)
    end},
    {"replaced at its index", function(bone) bone:addDisplay(kt.Node:create(), 1) end},
    {"the display list reloaded", function(bone) bone:getDisplayManager():initDisplayList(bone:getBoneData()) end},
}

-- ---- a child armature the bone let go is a free armature ----------------------------------------

-- An armature whose bone "inner" shows a white skin on its origin.
local function childArmature()
    local child = kts.Armature:create()
    local inner = kts.Bone:create("inner")
    child:addBone(inner, "")
    inner:addDisplay(kts.Skin:create(white), 0)
    inner:changeDisplayWithIndex(0, true)
    return child
end

for _, letGo in ipairs(letGoes) do
    for _, go in ipairs(goes) do
        local name = "a child armature let go by " .. letGo[1] .. ", the bone gone by " .. go[1]
        local armature, bone = shownArmature()
        local child = childArmature()
        child:retain()
        bone:addDisplay(child, 1)
        check.eq(child:getParentBone(), bone, name .. ": the bone's display")
        letGo[2](bone)
        check.eq(child:getParentBone(), nil, name .. ": no parent bone once let go")
        go[2](armature, bone)
        armature, bone = nil, nil
        settle()
        check.eq(child:getParentBone(), nil, name .. ": no parent bone")
        child:setPosition(100, 100)
        scene:addChild(child)
        step(1)
        check.truthy(lit(100, 100), name .. ": drawn where it was put")
        check.truthy(not lit(120, 100), name .. ": and nowhere else")
        scene:removeAllChildren()
        child:release()
        settle()
        check.truthy(gone(child), name .. ": freed once the script lets go")
    end
end

-- ---- a skin the bone let go is a free skin ------------------------------------------------------

for _, letGo in ipairs(letGoes) do
    for _, go in ipairs(goes) do
        local name = "a skin let go by " .. letGo[1] .. ", the bone gone by " .. go[1]
        local armature, bone = shownArmature()
        local skin = kts.Skin:create(white)
        skin:retain()
        bone:addDisplay(skin, 1)
        check.eq(skin:getBone(), bone, name .. ": the bone's display")
        letGo[2](bone)
        go[2](armature, bone)
        armature, bone = nil, nil
        settle()
        check.eq(skin:getBone(), nil, name .. ": no bone")
        scene:addChild(skin)
        step(1)
        -- Its place is its own (centred on its origin), no longer the armature's at (300, 200).
        local p = skin:convertToNodeSpace({x = 100, y = 100})
        check.near(p.x, 108, name .. ": x in its own space")
        check.near(p.y, 108, name .. ": y in its own space")
        scene:removeAllChildren()
        skin:release()
        settle()
        check.truthy(gone(skin), name .. ": freed once the script lets go")
    end
end

-- ---- a display manager a script made for a bone keeps the bone ----------------------------------

for _, go in ipairs(goes) do
    local name = "a manager made for the bone, the bone gone by " .. go[1]
    local armature, bone = shownArmature()
    local manager = kts.DisplayManager:create(bone)
    manager:retain()
    local shown = kts.Skin:create(white)
    manager:addDisplay(shown, 0)
    go[2](armature, bone)
    armature = nil
    settle()
    check.truthy(not gone(bone), name .. ": the manager keeps the bone")
    check.eq(bone:getArmature(), nil, name .. ": a bone of no armature")
    manager:changeDisplayWithIndex(0, true)
    check.eq(manager:getCurrentDisplayIndex(), 0, name .. ": switched")
    check.eq(manager:getDisplayRenderNode(), shown, name .. ": shows its display")
    check.eq(shown:getBone(), bone, name .. ": the shown skin's bone")
    local held = kts.Skin:create(white)
    held:retain()
    manager:addDisplay(held, 1)
    check.eq(held:getBone(), bone, name .. ": an added skin's bone")
    manager:removeDisplay(1)
    check.eq(held:getBone(), nil, name .. ": let go by the manager, no bone")
    manager:addDisplay(held, 1)
    manager:release()
    manager, shown = nil, nil
    scene:removeAllChildren()
    settle()
    check.truthy(gone(bone), name .. ": the manager gone, so is the bone")
    check.eq(held:getBone(), nil, name .. ": a skin it listed points at no bone")
    held:release()
    settle()
end

-- ---- a bone's own manager serves no other bone --------------------------------------------------

local SERVES_ONE = 'kts.DisplayManager:init: this is the display manager of the bone "arm" and serves no other ' ..
    'bone; create one for the other bone'

-- {name, a bone other than "arm" (nil for none) and how it goes}
local others = {
    {"another bone of its armature, removed", function(armature)
        local other = kts.Bone:create("other")
        armature:addBone(other, "")
        return other, function() armature:removeBone(other, true) end
    end},
    {"a bone of another armature, freed with it", function()
        local elsewhere = kts.Armature:create()
        scene:addChild(elsewhere)
        local other = kts.Bone:create("other")
        elsewhere:addBone(other, "")
        return other, function() elsewhere:removeFromParent() end
    end},
    {"no bone", function()
        return nil, function() end
    end},
}
for _, row in ipairs(others) do
    local name = "the own manager given " .. row[1]
    local armature, bone = shownArmature()
    local manager = bone:getDisplayManager()
    local other, goAway = row[2](armature)
    check.eq(check.errorText(function() manager:init(other) end), SERVES_ONE, name .. ": refused")
    goAway()
    other = nil
    settle()
    local skin = kts.Skin:create(white)
    bone:addDisplay(skin, 1)
    check.eq(skin:getBone(), bone, name .. ": still the bone's manager")
    bone:changeDisplayWithIndex(1, true)
    check.eq(bone:getDisplayRenderNode(), skin, name .. ": shows what the bone adds")
    check.eq(manager:init(bone), true, name .. ": its own bone taken again")
    scene:removeAllChildren()
    settle()
end

-- Its bone gone, an own manager the script holds is a manager of no bone, which may take another.
do
    local armature, bone = shownArmature()
    local manager = bone:getDisplayManager()
    manager:retain()
    armature:removeFromParent()
    armature, bone = nil, nil
    settle()
    local _, other = shownArmature()
    check.eq(manager:init(other), true, "a bone gone: another bone taken")
    local skin = kts.Skin:create(white)
    skin:retain()
    manager:addDisplay(skin, 0)
    check.eq(skin:getBone(), other, "a skin of the manager points at the bone it took")
    manager:release()
    manager = nil
    settle()
    check.eq(skin:getBone(), nil, "the manager gone, the skin points at no bone")
    check.truthy(not gone(other), "the bone stays with its armature")
    skin:release()
    scene:removeAllChildren()
    settle()
end
