-- Scripts written against the older API: point, rect and size tables, the old array and string
-- classes, the old labels, the matrix-stack functions and the cast that knows the old class names.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)

local function same(a, b)
    if type(a) ~= "table" or type(b) ~= "table" then
        return a == b
    end
    for k, v in pairs(a) do
        if b[k] ~= v then
            return false
        end
    end
    for k in pairs(b) do
        if a[k] == nil then
            return false
        end
    end
    return true
end
local function eqTable(actual, expected, what)
    check.eq(type(actual), "table", what)
    check.truthy(same(actual, expected), what)
end

-- Points, rectangles and sizes: tables by every name, zeros without arguments.
local pointMakers = {
    function(...) return KTPoint(...) end,
    function(...) return KTPoint:new(...) end,
    function(...) return KTPoint:new_local(...) end,
}
for i, make in ipairs(pointMakers) do
    eqTable(make(3, 4), {x = 3, y = 4}, "a point, form " .. i)
    eqTable(make(), {x = 0, y = 0}, "the zero point, form " .. i)
end
eqTable(KTRect(1, 2, 3, 4), {x = 1, y = 2, width = 3, height = 4}, "a rect")
eqTable(KTRect:new_local(), {x = 0, y = 0, width = 0, height = 0}, "the zero rect")
eqTable(KTSize(5, 6), {width = 5, height = 6}, "a size")
eqTable(KTSize:new(), {width = 0, height = 0}, "the zero size")
local newError = "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"
check.errorTexts({
    {function() return KTRect(1, 2) end, newError},
    {function() return KTPoint:new(1) end, newError},
    {function() return KTSize:new_local("a", "b") end,
        "error in function 'new'.\n     argument #2 is 'string'; '[no object]' expected.\n"},
}, "the form without arguments takes nothing more")

-- The old array, holding engine objects.
local array = KTArray:create()
check.eq(tolua.type(array), "KTArray")
check.eq(array:count(), 0)
check.eq(array:lastObject(), nil, "the last object of an empty array")
local a, b, c = kt.Node:create(), kt.Node:create(), kt.Sprite:create()
check.eq(array:indexOfObject(a), 4294967295, "an object not in the array")
array:addObject(a)
array:addObject(b)
array:insertObject(c, 2) -- at the end is still inside
check.eq(array:count(), 3)
check.eq(array:objectAtIndex(1), b)
check.eq(tolua.type(array:objectAtIndex(2)), "kt.Sprite", "objects come back as their own class")
check.eq(array:lastObject(), c)
check.eq(array:indexOfObject(c), 2)
check.truthy(array:containsObject(b))
local copy = KTArray:createWithObject(a)
copy:addObject(b)
check.eq(array:isEqualToArray(copy), false)
copy:addObject(c)
check.truthy(array:isEqualToArray(copy))
-- The copy clones what can be cloned: nodes cannot.
check.eq(KTArray:createWithArray(array):count(), 0)
local strings = KTArray:createWithObject(KTString:create("s"))
check.eq(tolua.type(KTArray:createWithArray(strings):objectAtIndex(0)), "kt.Ref")
array:exchangeObjectAtIndex(0, 2)
check.eq(array:objectAtIndex(0), c)
array:exchangeObject(a, c)
check.eq(array:objectAtIndex(0), a)
array:replaceObjectAtIndex(1, c)
check.eq(array:indexOfObject(b), 4294967295)
array:removeObjectAtIndex(1)
array:reverseObjects()
check.eq(array:objectAtIndex(0), c)
array:removeLastObject()
check.eq(array:count(), 1)
array:addObjectsFromArray(copy)
check.eq(array:count(), 4)
array:removeObjectsInArray(copy)
check.eq(array:count(), 1)
array:fastRemoveObject(c)
check.eq(array:count(), 0)

-- An index outside the array raises, naming the function, and leaves the array as it was.
array:addObject(a)
array:addObject(b)
local function contents()
    local parts = {array:count()}
    for i = 0, array:count() - 1 do
        parts[#parts + 1] = array:objectAtIndex(i) == a and "a" or "b"
    end
    return table.concat(parts, " ")
end
local before = contents()
local outside = {
    {function() return array:objectAtIndex(2) end, "objectAtIndex"},
    {function() array:insertObject(c, 3) end, "insertObject"},
    {function() array:removeObjectAtIndex(2) end, "removeObjectAtIndex"},
    {function() array:removeObjectAtIndex(4294967295, false) end, "removeObjectAtIndex"},
    {function() array:removeObjectAtIndex(-1) end, "removeObjectAtIndex"},
    {function() array:fastRemoveObjectAtIndex(7) end, "fastRemoveObjectAtIndex"},
    {function() array:replaceObjectAtIndex(-1, c) end, "replaceObjectAtIndex"},
    {function() array:exchangeObjectAtIndex(0, 2) end, "exchangeObjectAtIndex"},
    {function() array:exchangeObjectAtIndex(5, 0) end, "exchangeObjectAtIndex"},
    {function() array:replaceObjectAtIndex(2, c) end, "replaceObjectAtIndex"},
}
for i, case in ipairs(outside) do
    local text = check.errorText(case[1])
    check.truthy(text and text:find("in function '" .. case[2] .. "'", 1, true), "case " .. i .. ": " .. tostring(text))
    check.eq(contents(), before, "case " .. i .. " changed the array")
end
check.eq(array:count(), 2)

-- The old string.
local text = KTString:create("42.5")
check.eq(tolua.type(text), "KTString")
check.eq(text:intValue(), 42)
check.eq(text:doubleValue(), 42.5)
check.eq(text:getCString(), "42.5")
check.eq(text:length(), 4)
check.eq(text:compare("42.5"), 0)
check.eq(KTString:createWithData("abcdef", 3):getCString(), "abc")
check.eq(KTString:createWithData("ab", 10):getCString(), "ab", "never past the Lua string's end")

-- The matrix stack: a table of four numbers loads over the identity.
ktGLPushMatrix()
ktGLLoadMatrix({2, 3, 4, 5})
local m = director:getMatrix(0)
ktGLPopMatrix()
local expected = {2, 3, 4, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
for i = 1, 16 do
    check.eq(m[i], expected[i], "matrix element " .. i)
end
ktGLPushMatrix()
ktGLTranslatef(1, 2, 3)
check.eq(director:getMatrix(0)[13], 1, "translated")
ktGLPopMatrix()
check.errorTexts({
    {function() ktGLLoadMatrix({1, "x"}) end,
        "error in function 'ktGLLoadMatrix'.\n     argument #1 is array of 'table'; array of 'number' expected.\n"},
    {function() ktGLLoadMatrix(5) end,
        "error in function 'ktGLLoadMatrix'.\n     argument #1 is 'number'; 'table' expected.\n"},
    {function() ktGLTranslatef(1, 2) end,
        "error in function 'ktGLTranslatef'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
}, "matrix arguments")

-- The cast: bare engine names through the class map, old "KT" names to the engine class.
local node = kt.Sprite:create()
local asNode = tolua.cast(node, "Node")
check.eq(tolua.type(asNode), "kt.Sprite", "the object keeps its own class")
check.eq(tolua.cast(text, "KTString"), text, "the string through the standard cast")
check.eq(tolua.type(tolua.cast(node, "KTSprite")), "kt.Sprite", "an old name means the engine class")
check.eq(tolua.cast(node, "KTNoSuch"), nil, "a name no class has")

-- The old labels.
local fonts = here .. "../fixtures/fonts/"
local ttf = kt.LabelTTF:create("hello", "DejaVu Sans", 12)
check.eq(tolua.type(ttf), "kt.LabelTTF")
check.eq(ttf:getString(), "hello")
check.eq(ttf:getFontSize(), 12)
local boxed = kt.LabelTTF:create("hi", "DejaVu Sans", 10, {width = 40, height = 20}, 2, 1)
eqTable(boxed:getDimensions(), {width = 40, height = 20}, "dimensions")
check.eq(boxed:getHorizontalAlignment(), 2)
check.eq(boxed:getVerticalAlignment(), 1)
check.eq(tolua.type(kt.LabelTTF:create()), "kt.LabelTTF")
check.eq(tolua.type(kt.LabelTTF:createWithFontDefinition("x", {fontName = "DejaVu Sans", fontSize = 9})), "kt.LabelTTF")
local bm = kt.LabelBMFont:create("AB", fonts .. "boxes.fnt")
check.eq(tolua.type(bm), "kt.LabelBMFont")
check.eq(bm:getString(), "AB")
check.eq(tolua.type(bm:getLetter(0)), "kt.Sprite")
check.eq(tolua.type(tolua.cast(bm, "LabelBMFont")), "kt.LabelBMFont")
check.errorTexts({
    {function() kt.LabelTTF:create("hello") end,
        "kt.LabelTTF:create has wrong number of arguments: 1, was expecting 6"},
    {function() ttf:enableShadow() end, "kt.LabelTTF:enableShadow has wrong number of arguments: 0, was expecting 3 \n"},
}, "label counts")
