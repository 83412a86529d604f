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

-- Askers of a file still on its way, and functions that destroy the manager calling them: each
-- asker hears its file once, nothing arrives for what the destroyed manager dropped, and every
-- function is given back. {name, the file of each asker, the asker whose function destroys, heard}
local asyncRows = {
    {"two askers of one file", {"a", "a"}, nil, {{1}, {1}}},
    {"a file of a batch asked twice", {"a", "b", "a"}, nil, {{0.5}, {1}, {0.5}}},
    {"a function that destroys the manager", {"a"}, 1, {{1}}},
    {"the first of two files destroys the manager", {"a", "b"}, 1, {{0.5}, {}}},
    {"the first asker of a file asked twice destroys the manager", {"a", "a"}, 1, {{1}, {}}},
    {"the second asker of a file destroys the manager", {"a", "a"}, 2, {{1}, {1}}},
}
for index, row in ipairs(asyncRows) do
    local name, files, destroyer, expected = row[1], row[2], row[3], row[4]
    local held = registry.functionCount()
    local heard, destroyed = {}, false
    for asker, file in ipairs(files) do
        heard[asker] = {}
        kts.ArmatureDataManager:getInstance():addArmatureFileInfoAsync(write("row" .. index .. file), function(value)
            table.insert(heard[asker], value)
            if asker == destroyer and not destroyed then
                destroyed = true
                kts.ArmatureDataManager:destroyInstance()
            end
        end)
    end
    local function count()
        local total = 0
        for _, values in ipairs(heard) do
            total = total + #values
        end
        return total
    end
    local wanted = 0
    for _, values in ipairs(expected) do
        wanted = wanted + #values
    end
    check.eq(count(), 0, name .. ": nobody hears before the file is in")
    for _ = 1, 20000 do
        if count() >= wanted and (destroyer == nil or destroyed) then
            break
        end
        step(1)
    end
    step(3)
    for asker, values in ipairs(expected) do
        check.eq(#heard[asker], #values, name .. ": asker " .. asker .. " hears once")
        for i, value in ipairs(values) do
            check.near(heard[asker][i], value, name .. ": asker " .. asker, 1e-6)
        end
    end
    step(1)
    check.eq(registry.functionCount(), held, name .. ": the functions are given back")
end

kts.ArmatureDataManager:destroyInstance()
for _, path in ipairs(written) do
    os.remove(path)
end
os.remove(base)
