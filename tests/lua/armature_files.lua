-- Armature files loaded from a script: at once, on the loader thread with progress reported to a
-- function, and unloaded again.
local check = require "support.check"
local registry = require "support.registry"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local sheets = here .. "../fixtures/armature/"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local function armatureXml(name)
    return '<skeleton version="1.0"><armatures><armature name="' .. name ..
        '"><b name="body"/><b name="arm" parent="body"/></armature></armatures>' ..
        '<animations><animation name="' .. name ..
        '"><mov name="walk" dr="2"><b name="body"><f dr="2" x="1"/></b></mov></animation></animations></skeleton>'
end

local base = os.tmpname()
local written = {}
local function write(name)
    local path = base .. "_" .. name .. ".xml"
    local f = io.open(path, "wb")
    f:write(armatureXml(name))
    f:close()
    written[#written + 1] = path
    return path
end

local manager = kts.ArmatureDataManager:getInstance()
for _, name in ipairs({"addArmatureFileInfo", "addArmatureFileInfoAsync", "removeArmatureFileInfo"}) do
    check.eq(type(manager[name]), "function", name)
end

-- At once, then unloaded.
local hero = write("hero")
manager:addArmatureFileInfo(hero)
check.eq(tolua.type(manager:getArmatureData("hero")), "kts.ArmatureData", "the armature is loaded")
check.eq(manager:isAutoLoadSpriteFile(), true, "sheets named inside are loaded")

-- A configuration loaded before: the function once with 1, before the call returns.
local held = registry.functionCount()
local calls = {}
manager:addArmatureFileInfoAsync(hero, function(progress) calls[#calls + 1] = progress end)
check.eq(#calls, 1, "called at once")
check.eq(calls[1], 1, "with 1")

-- Three files on the loader thread: one progress value per file, in order, on later frames.
local progress = {}
local function record(value) progress[#progress + 1] = value end
manager:addArmatureFileInfoAsync(write("one"), record)
manager:addArmatureFileInfoAsync(sheets .. "parts.png", sheets .. "parts.plist", write("two"), record)
check.eq(manager:isAutoLoadSpriteFile(), false, "the given sheet instead of those inside")
check.eq(tolua.type(kt.SpriteFrameCache:getInstance():getSpriteFrame("arm.png")), "kt.SpriteFrame",
    "the given sheet is registered at once")
manager:addArmatureFileInfoAsync(write("three"), record)
check.eq(#progress, 0, "nothing before a frame")
for _ = 1, 3000 do
    if #progress == 3 then
        break
    end
    step(1)
end
check.eq(#progress, 3, "one value per file")
check.near(progress[1], 1 / 3, "first of three", 1e-6)
check.near(progress[2], 2 / 3, "second of three", 1e-6)
check.eq(progress[3], 1, "the last one reports 1")
for _, name in ipairs({"one", "two", "three"}) do
    check.eq(tolua.type(manager:getAnimationData(name)), "kts.AnimationData", name .. " is loaded")
end
-- The functions go with their wrappers once the manager let them go and the frame's pool drained.
step(1)
check.eq(registry.functionCount(), held, "the functions are given back")

-- Counts other than 2 and 4 are refused before anything is stored.
check.errorTexts({
    {function() manager:addArmatureFileInfoAsync("a", "b", record) end,
     "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 1\n"},
    {function() manager:addArmatureFileInfoAsync(record) end,
     "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 1, was expecting 1\n"},
    {function() kts.ArmatureDataManager.addArmatureFileInfoAsync(nil, hero, record) end,
     "invalid 'self' in function 'tolua_kite_studio_ArmatureDataManager_addArmatureFileInfoAsync'"},
})
check.eq(registry.functionCount(), held, "nothing held by refused calls")

manager:removeArmatureFileInfo(hero)
check.eq(manager:getArmatureData("hero"), nil, "unloaded")
manager:addArmatureFileInfo(hero)
check.eq(tolua.type(manager:getArmatureData("hero")), "kts.ArmatureData", "and loaded again")

kts.ArmatureDataManager:destroyInstance()
for _, path in ipairs(written) do
    os.remove(path)
end
os.remove(base)
