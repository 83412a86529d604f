-- The count errors of the hand-written ktexp, audio and deprecated bindings with their exact texts
-- (the position Lua adds in front left out), and the self checks of each function that takes one:
-- nil, an object of another class and a destroyed object all raise. A call that fails changes
-- nothing a script can see. Rows of further classes join the tables below.
local check = require "support.check"
local registry = require "support.registry"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
local f = function() end

-- Objects of each class that are gone by the time they are called.
local gone = {
    layer = ktexp.TMXTiledMap:create(here .. "../fixtures/tilemaps/flips.tmx"):getLayer("flips"),
    array = KTArray:create(),
    text = KTString:create("gone"),
    ttf = kt.LabelTTF:create(),
}
step(1)

local map = ktexp.TMXTiledMap:create(here .. "../fixtures/tilemaps/flips.tmx")
local layer = map:getLayer("flips")
scene:addChild(map)
local profile = ktexp.AudioProfile:new()
profile.name = "kept"
-- Autoreleased, and no frame ends before the script does.
local array = KTArray:createWithObject(scene)
local str = KTString:create("kept")
local ttf = kt.LabelTTF:create("kept", "DejaVu Sans", 12)
local bm = kt.LabelBMFont:create()
scene:addChild(ttf)
scene:addChild(bm)
local node = kt.Node:create()
scene:addChild(node)


local function snapshot()
    return table.concat({
        registry.functionCount(), layer:getTileGIDAt({x = 1, y = 0}), profile.name, profile.maxInstances,
        array:count(), tostring(array:objectAtIndex(0) == scene), str:getCString(), ttf:getString(),
        tostring(ttf:getFontSize()), scene:getChildrenCount(),
    }, " ")
end

local A = "%s has wrong number of arguments: %d, was expecting %d\n "
local B = "%s has wrong number of arguments: %d, was expecting %d \n"
local C = "%s has wrong number of arguments: %d, was expecting %d"
local function text(form, name, count, expected)
    return string.format(form, name, count, expected)
end
local function selfError(wrapper)
    return "invalid 'self' in function '" .. wrapper .. "'"
end
local function argumentError(name, index, given, expected)
    return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n", name, index, given,
                         expected)
end

local cases = {
    -- audio engine and experimental helpers
    {function() ktexp.AudioEngine:setFinishCallback(1) end, text(A, "ktexp.AudioEngine:setFinishCallback", 1, 2)},
    {function() ktexp.AudioEngine:setFinishCallback(1, f, 3) end, text(A, "ktexp.AudioEngine:setFinishCallback", 3, 2)},
    {function() layer:getTileGIDAt() end, text(B, "ktexp.TMXLayer:getTileGIDAt", 0, 1)},
    {function() layer:getTileGIDAt({x = 0, y = 0}, 0, 0) end, text(B, "ktexp.TMXLayer:getTileGIDAt", 3, 1)},
    {function() ktexp.SpritePolygon:create() end, text(C, "ktexp.SpritePolygon:create", 0, 1)},
    {function() ktexp.SpritePolygon.create("x") end, text(C, "ktexp.SpritePolygon:create", 0, 1)},
    -- deprecated labels
    {function() kt.LabelTTF:create("kept") end, text(C, "kt.LabelTTF:create", 1, 6)},
    {function() kt.LabelTTF:createWithFontDefinition("kept") end, text(C, "kt.LabelTTF:createWithFontDefinition", 1, 2)},
    {function() ttf:initWithStringAndTextDefinition("kept") end,
        text(B, "kt.LabelTTF:initWithStringAndTextDefinition", 1, 2)},
    {function() ttf:enableShadow() end, text(B, "kt.LabelTTF:enableShadow", 0, 3)},
    {function() ttf:setString() end, text(B, "kt.LabelTTF:setString", 0, 1)},
    {function() kt.LabelTTF:new(1) end, text(B, "kt.LabelTTF:LabelTTF", 1, 0)},
    {function() kt.LabelBMFont:create("kept") end, text(C, "kt.LabelBMFont:create", 1, 5)},
    {function() bm:setFntFile() end, text(B, "kt.LabelBMFont:setFntFile", 0, 1)},
    {function() ttf:setFontSize({}) end, "invalid arguments in function 'lua_kite_deprecated_LabelTTF_setFontSize'"},
    {function() kt.LabelTTF:createWithFontDefinition("kept", 5) end,
        "invalid arguments in function 'lua_kite_deprecated_LabelTTF_createWithFontDefinition'"},
    -- deprecated values, collections and functions: the tolua argument errors
    {function() KTRect(1, 2) end, argumentError("new", 2, "number", "[no object]")},
    {function() array:count(1) end, argumentError("count", 2, "number", "[no object]")},
    {function() array:objectAtIndex("x") end, argumentError("objectAtIndex", 2, "string", "number")},
    {function() array:addObject({}) end, argumentError("addObject", 2, "table", "kt.Ref")},
    {function() array:addObject(nil) end, "invalid object (argument #2) in function 'addObject'"},
    {function() array:objectAtIndex(1) end, "index 1 out of range (count 1) in function 'objectAtIndex'"},
    {function() array:insertObject(node, 2) end, "index 2 out of range (count 2) in function 'insertObject'"},
    {function() KTArray.create(node) end, argumentError("create", 1, "kt.Node", "KTArray")},
    {function() str:compare() end, argumentError("compare", 2, "[no object]", "string")},
    {function() KTString:create() end, argumentError("create", 2, "[no object]", "string")},
    -- Only a KTObject compares, and no class is one.
    {function() str:isEqual(str) end, argumentError("isEqual", 2, "KTString", "const KTObject")},
    {function() ktGLPushMatrix(1) end, argumentError("ktGLPushMatrix", 1, "number", "[no object]")},
    {function() ktGLLoadMatrix({"x"}) end,
        "error in function 'ktGLLoadMatrix'.\n     argument #1 is array of 'table'; array of 'number' expected.\n"},
}

-- Self checks: each function with a self, called on nil, on an object of another class and on one
-- that is gone.
local selfCases = {
    {ktexp.TMXLayer.getTileGIDAt, {{x = 0, y = 0}}, gone.layer, selfError("lua_kite_experimental_TMXLayer_getTileGIDAt")},
    {kt.LabelTTF.setString, {"x"}, gone.ttf, selfError("lua_kite_deprecated_LabelTTF_setString")},
    {kt.LabelTTF.initWithStringAndTextDefinition, {"x", {}}, gone.ttf,
        selfError("lua_kite_deprecated_LabelTTF_initWithStringAndTextDefinition")},
}
-- Every instance function of the old collections, with arguments that would pass.
local arrayArguments = {
    count = {}, capacity = {}, indexOfObject = {node}, objectAtIndex = {0}, lastObject = {}, randomObject = {},
    isEqualToArray = {array}, containsObject = {node}, addObject = {node}, addObjectsFromArray = {array},
    insertObject = {node, 0}, removeLastObject = {}, removeObject = {node}, removeObjectAtIndex = {0},
    removeObjectsInArray = {array}, removeAllObjects = {}, fastRemoveObject = {node}, fastRemoveObjectAtIndex = {0},
    exchangeObject = {node, scene}, exchangeObjectAtIndex = {0, 0}, reverseObjects = {}, reduceMemoryFootprint = {},
    replaceObjectAtIndex = {0, node},
}
for name, args in pairs(arrayArguments) do
    selfCases[#selfCases + 1] = {KTArray[name], args, gone.array, selfError(name)}
end
local stringArguments = {
    intValue = {}, uintValue = {}, floatValue = {}, doubleValue = {}, boolValue = {}, getCString = {}, length = {},
    compare = {"x"},
}
for name, args in pairs(stringArguments) do
    selfCases[#selfCases + 1] = {KTString[name], args, gone.text, selfError(name)}
end
local profileGet, profileSet = rawget(ktexp.AudioProfile, ".get"), rawget(ktexp.AudioProfile, ".set")
for _, field in ipairs({"name", "maxInstances", "minDelay"}) do
    local capital = field:sub(1, 1):upper() .. field:sub(2)
    selfCases[#selfCases + 1] = {profileGet[field], {}, nil, selfError("lua_kite_audioengine_AudioProfile_get" .. capital)}
    selfCases[#selfCases + 1] = {profileSet[field], {1}, nil, selfError("lua_kite_audioengine_AudioProfile_set" .. capital)}
end

local before = snapshot()
local function expect(i, got, expected)
    if got ~= expected then
        error(string.format("case %s: expected %q, got %q", i, expected, tostring(got)))
    end
    local after = snapshot()
    if after ~= before then
        error(string.format("case %s changed state: %s -> %s", i, before, after))
    end
end
for i, case in ipairs(cases) do
    expect(i, check.errorText(case[1]), case[2])
end
for i, case in ipairs(selfCases) do
    local fn, args, destroyed, expected = case[1], case[2], case[3], case[4]
    expect("self " .. i .. " nil", check.errorText(fn, nil, unpack(args)), expected)
    -- Another class: the generated checks and the hand-written ones raise the same self error;
    -- the tolua checks of the old collections name the argument instead.
    local foreign = check.errorText(fn, node, unpack(args))
    check.truthy(foreign == expected or (foreign and foreign:find("argument #1 is 'kt.Node'", 1, true)),
                 "self " .. i .. " foreign: " .. tostring(foreign))
    expect("self " .. i .. " foreign", snapshot() == before and expected or "changed", expected)
    if destroyed then
        expect("self " .. i .. " gone", check.errorText(fn, destroyed, unpack(args)), expected)
    end
end
