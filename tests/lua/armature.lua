-- Armature callbacks set from a script, and the bone's flag that keeps its state when a movement
-- has no track for it.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local armature = kts.Armature:create()
check.eq(tolua.type(armature), "kts.Armature", "an armature")
check.eq(armature:getName(), "new_armature", "named after its fresh records")
scene:addChild(armature)
local bone = kts.Bone:create("arm")
armature:addBone(bone, "")
check.eq(armature:getBone("arm"), bone, "the bone by its name")
local animation = armature:getAnimation()
check.eq(tolua.type(animation), "kts.ArmatureAnimation", "the movement player")
local start = registry.functionCount()

-- Events raised by the player reach the script when the armature updates.
local first = {}
animation:setMovementEventCallFunc(function(who, kind, id)
    first[#first + 1] = {who = who, kind = kind, id = id}
end)
check.eq(registry.functionCount(), start + 1, "the function is held")
animation:movementEvent(armature, 1, "walk")
check.eq(#first, 0, "nothing before the update")
armature:update(0)
check.eq(#first, 1, "one movement event")
check.eq(tolua.type(first[1].who), "kts.Armature", "the armature's class")
check.eq(first[1].who, armature, "the armature itself")
check.eq(first[1].kind, 1, "complete")
check.eq(first[1].id, "walk", "the movement id")

-- A second function replaces the first, which is given back once its wrapper goes.
local second = {}
animation:setMovementEventCallFunc(function(_, kind, id)
    second[#second + 1] = kind .. " " .. id
end)
step(1)
check.eq(registry.functionCount(), start + 1, "the first function is given back")
animation:movementEvent(armature, 2, "run")
armature:update(0)
check.eq(#first, 1, "the first function is not called")
check.eq(second[1], "2 run", "the second one is")

local frames = {}
animation:setFrameEventCallFunc(function(who, name, origin, current)
    frames[#frames + 1] = {who = who, name = name, origin = origin, current = current}
end)
animation:frameEvent(bone, "hit", 2, 3)
animation:movementEvent(armature, 0, "run")
armature:update(0)
check.eq(#frames, 1, "one frame event")
check.eq(tolua.type(frames[1].who), "kts.Bone", "the bone's class")
check.eq(frames[1].who, bone, "the bone itself")
check.eq(frames[1].name .. " " .. frames[1].origin .. " " .. frames[1].current, "hit 2 3", "name and frames")
check.eq(second[2], "0 run", "movement events after the frame events")

-- A value that is not a function calls nothing.
animation:setMovementEventCallFunc(42)
step(1)
check.eq(registry.functionCount(), start + 1, "only the frame function is held")
animation:movementEvent(armature, 0, "jump")
armature:update(0)
check.eq(#second, 2, "no call")

-- The flag, by hand and as the generated getter sees it.
check.eq(bone:getIgnoreMovementBoneData(), false, "off at first")
bone:setIgnoreMovementBoneData(true)
check.eq(bone:getIgnoreMovementBoneData(), true, "set")
check.eq(bone:isIgnoreMovementBoneData(), true, "the same flag")
bone:setIgnoreMovementBoneData(nil)
check.eq(bone:getIgnoreMovementBoneData(), false, "nil clears it")

-- Counts and objects are checked before anything is stored.
local f = function() end
local held = registry.functionCount()
check.errorTexts({
    {function() animation:setMovementEventCallFunc() end,
     "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n"},
    {function() animation:setFrameEventCallFunc(f, f) end,
     "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 2, was expecting 1\n"},
    {function() bone:setIgnoreMovementBoneData() end,
     "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 0, was expecting 1\n"},
    {function() bone:getIgnoreMovementBoneData(true) end,
     "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 1, was expecting 0\n"},
    {function() kts.ArmatureAnimation.setMovementEventCallFunc(nil, f) end,
     "invalid 'self' in function 'tolua_kite_studio_ArmatureAnimation_setMovementEventCallFunc'"},
    {function() kts.ArmatureAnimation.setFrameEventCallFunc(armature, f) end,
     "invalid 'self' in function 'tolua_kite_studio_ArmatureAnimation_setFrameEventCallFunc'"},
    {function() kts.Bone.setIgnoreMovementBoneData(armature, true) end,
     "invalid 'self' in function 'tolua_kite_studio_Bone_setIgnoreMovementBoneData'"},
    {function() kts.Bone.getIgnoreMovementBoneData(kt.Node:create()) end,
     "invalid 'self' in function 'tolua_kite_studio_Bone_getIgnoreMovementBoneData'"},
}, "errors")
check.eq(registry.functionCount(), held, "a failed call holds no function")

-- The armature's going takes the frame function with it.
scene:removeChild(armature)
armature = nil
animation = nil
step(2)
collectgarbage()
check.eq(registry.functionCount(), start, "every function given back")
