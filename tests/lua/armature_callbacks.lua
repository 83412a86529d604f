-- Armature movement and frame event functions that remove, rebuild or re-arm the armature that
-- calls them: the change takes effect, once, and the armature's update goes on without reading
-- what went.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()

local settle = stage.settle

local function armature()
    local made = kts.Armature:create()
    scene:addChild(made)
    local bone = kts.Bone:create("arm")
    made:addBone(bone, "")
    return made, bone
end

-- Each row: what the function does; the event raised is a movement event, or a frame event of
-- the bone when frame is set.
local cases = {
    {"removes the armature", function(a) a:removeFromParent() end},
    {"removes the armature from a frame event", function(a) a:removeFromParent() end, frame = true},
    {"removes the bone of the frame event", function(a, bone) a:removeBone(bone, true) end, frame = true},
    {"stops the animation", function(a) a:getAnimation():stop() end},
    {"rebuilds the armature", function(a) a:init("") end},
    {"rebuilds the armature from a frame event", function(a) a:init("") end, frame = true},
    {"gives the armature a new animation", function(a) a:setAnimation(kts.ArmatureAnimation:create(a)) end},
    {"replaces its own function", function(a)
        a:getAnimation():setMovementEventCallFunc(function() end)
        a:getAnimation():setFrameEventCallFunc(function() end)
    end},
    {"replaces its own function from a frame event", function(a)
        a:getAnimation():setFrameEventCallFunc(function() end)
    end, frame = true},
}
for _, case in ipairs(cases) do
    local made, bone = armature()
    local animation = made:getAnimation()
    local calls = 0
    local function heard()
        calls = calls + 1
        case[2](made, bone)
    end
    animation:setMovementEventCallFunc(heard)
    animation:setFrameEventCallFunc(heard)
    settle()
    -- Two events queued: a function that changes things sees the second only if the change lets it.
    if case.frame then
        animation:frameEvent(bone, "hit", 1, 1)
        animation:frameEvent(bone, "hit", 2, 2)
    else
        animation:movementEvent(made, 1, "walk")
        animation:movementEvent(made, 1, "walk")
    end
    made:update(0)
    check.truthy(calls >= 1, case[1] .. ": the function is called")
    step(1)
    if not tolua.isnull(made) then
        made:update(0)
        made:removeFromParent()
    end
    made, bone, animation = nil, nil, nil
    settle()
end

-- Parts of an armature that a script keeps on after the armature, or its animation, went.
local kept = {
    {"a bone kept after its armature", function(made, bone)
        bone:retain()
        made:removeFromParent()
        return function()
            check.eq(bone:getArmature(), nil, "the bone has no armature")
            check.eq(bone:getTween():getAnimation(), nil, "its tween no animation")
            bone:release()
        end
    end},
    {"a tween after its armature's animation was replaced", function(made, bone)
        made:setAnimation(kts.ArmatureAnimation:create(made))
        return function()
            check.eq(bone:getTween():getAnimation(), made:getAnimation(), "the tween raises events on the new one")
            made:removeFromParent()
        end
    end},
    {"an animation kept after its armature", function(made)
        local animation = made:getAnimation()
        tolua.cast(animation, "kt.Ref"):retain()
        local heard = 0
        animation:setFrameEventCallFunc(function() heard = heard + 1 end)
        made:removeFromParent()
        return function()
            animation:setSpeedScale(2)
            animation:frameEvent(nil, "hit", 1, 1)
            animation:update(0)
            animation:gotoAndPlay(0)
            check.eq(heard, 0, "nothing is delivered for the armature that went")
            check.eq(animation:getSpeedScale(), 2, "it still takes its settings")
            tolua.cast(animation, "kt.Ref"):release()
        end
    end},
    {"a display manager kept after its bone", function(made, bone)
        bone:addDisplay(kt.Sprite:create(), 0)
        bone:changeDisplayWithIndex(0, true)
        local manager = bone:getDisplayManager()
        manager:retain()
        made:removeFromParent()
        return function()
            manager:changeDisplayWithIndex(-1, true)
            manager:addDisplay(kt.Sprite:create(), 1)
            manager:changeDisplayWithIndex(1, true)
            check.eq(manager:getCurrentDisplayIndex(), 1, "it still shows its displays")
            manager:release()
        end
    end},
}
for _, case in ipairs(kept) do
    local made, bone = armature()
    local after = case[2](made, bone)
    made, bone = nil, nil
    settle()
    after()
    settle()
end
