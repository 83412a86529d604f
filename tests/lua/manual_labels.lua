-- Label:createWithTTF's two argument forms: a font file with size, dimensions and alignments, or
-- a font description with alignment and line width; calls of neither form give no value.
local check = require "support.check"

local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

-- The file form, argument by argument; absent alignments are 0 (left, top).
local cases = {
    {args = {"a", sans, 12}, w = 0, h = 0, hAlign = 0, vAlign = 0},
    {args = {"a", sans, 12, {width = 80, height = 30}}, w = 80, h = 30, hAlign = 0, vAlign = 0},
    {args = {"a", sans, 12, {width = 80}}, w = 80, h = 0, hAlign = 0, vAlign = 0},
    {args = {"a", sans, 12, {width = 80, height = 30}, 2}, w = 80, h = 30, hAlign = 2, vAlign = 0},
    {args = {"a", sans, 12, {width = 80, height = 30}, 1, 2}, w = 80, h = 30, hAlign = 1, vAlign = 2},
}
for i, case in ipairs(cases) do
    local label = kt.Label:createWithTTF(unpack(case.args))
    check.eq(tolua.type(label), "kt.Label", "file form " .. i)
    check.eq(label:getString(), "a", "text " .. i)
    check.eq(label:getTTFConfig().fontSize, 12, "size " .. i)
    check.eq(label:getDimensions().width, case.w, "width " .. i)
    check.eq(label:getDimensions().height, case.h, "height " .. i)
    check.eq(label:getHorizontalAlignment(), case.hAlign, "horizontal " .. i)
    check.eq(label:getVerticalAlignment(), case.vAlign, "vertical " .. i)
end

-- The description form: alignment 1 (centre) and no line width unless given.
local config = {fontFilePath = sans, fontSize = 14}
local plain = kt.Label:createWithTTF(config, "b")
check.eq(plain:getString(), "b", "description form")
check.eq(plain:getTTFConfig().fontSize, 14, "its size")
check.eq(plain:getHorizontalAlignment(), 1, "centred by default")
check.eq(plain:getMaxLineWidth(), 0, "no line width by default")
local narrow = kt.Label:createWithTTF(config, "b", 2, 40)
check.eq(narrow:getHorizontalAlignment(), 2, "alignment given")
check.eq(narrow:getMaxLineWidth(), 40, "line width given")

-- Calls of neither form fall to the description form and give no value: a size that is not a
-- number, dimensions that are not a table, a first argument other than the class table.
local none = {
    {"a", sans, "big"},
    {"a", sans, 12, 80},
}
for i, args in ipairs(none) do
    check.eq(select("#", kt.Label:createWithTTF(unpack(args))), 0, "neither form " .. i)
end
check.eq(select("#", kt.Label.createWithTTF(kt.Node, "a", sans, 12)), 0, "another class table")
check.eq(tolua.type(kt.Label.createWithTTF(kt.Label, "a", sans, 12)), "kt.Label", "the class table itself")

-- Counts outside both forms raise the description form's error, line feed then a space.
-- Five arguments with a non-number alignment are not the file form, and too many for the other.
for _, args in ipairs({{"a"}, {"a", sans, 12, {width = 1}, "left"}, {config, "a", 1, 2, 3, 4, 5}}) do
    check.eq(check.errorText(kt.Label.createWithTTF, kt.Label, unpack(args)),
        string.format("kt.Label:createWithTTF has wrong number of arguments: %d, was expecting 2\n ", #args),
        "count " .. #args)
end
