-- Editor UI layouts from a script: widget classes defined in Lua and built by the layout reader,
-- a layout's animations played by name, and the errors of the script side.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local layouts = here .. "../fixtures/layout/"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local reader = kts.GUIReader:getInstance()

-- A script-defined class: its create function builds the widget, its property function gets the
-- class name, that widget and the custom property as JSON text.
local built = {}
local props = {}
local custom = kts.CustomGUIReader:create("ProbeCustom", function()
    local widget = ktui.Widget:create()
    built[#built + 1] = widget
    return widget
end, function(className, widget, json)
    props[#props + 1] = {className = className, widget = widget, json = json}
end)
check.eq(tolua.type(custom), "kts.CustomGUIReader", "create gives the reader")
check.eq(reader:getCustomObject("ProbeCustom"), custom, "the layout reader holds it")

local root = reader:widgetFromJsonFile(layouts .. "custom.json")
check.eq(#built, 1, "built once by the create function")
check.eq(root, built[1], "the layout's widget is the one the function made")
check.eq(root:getName(), "custom", "common properties applied")
check.eq(#props, 1, "one property call")
check.eq(props[1].className, "ProbeCustom", "class name")
check.eq(props[1].widget, root, "the widget")
check.eq(tolua.type(props[1].widget), "ktui.Widget", "as its own class")
check.eq(props[1].json, '{"a":1}', "the custom property as JSON text")
check.eq(reader:getFilePath(), layouts, "folder of the layout")

-- The container form goes the same way: its custom property text reaches the same function.
root = reader:widgetFromBinaryFile(layouts .. "custom.csb")
check.eq(#built, 2, "built from the container")
check.eq(root, built[2], "the container's widget")
check.eq(props[2].widget, root, "the container's widget to the property function")
check.eq(props[2].json, '{"a":1}', "the container's custom property as JSON text")

-- A second reader of the class: the class registry keeps the first create function, the layout
-- reader hands the properties to the latest; a property value that is no function stores nothing.
local second = {}
kts.CustomGUIReader:create("ProbeCustom", function() error("the first create function stays") end,
    function(_, _, json) second[#second + 1] = json end)
reader:widgetFromJsonFile(layouts .. "custom.json")
check.eq(#built, 3, "the first create function")
check.eq(#props, 2, "the first property function no more")
check.eq(second[1], '{"a":1}', "the latest property function")
kts.CustomGUIReader:create("ProbeCustom", function() end, "not a function")
check.eq(tolua.type(reader:widgetFromJsonFile(layouts .. "custom.json")), "ktui.Widget", "still built")
check.eq(#props + #second, 3, "no property function called")

-- A create function that gives no widget leaves the layout without one.
local base = os.tmpname()
local written = {}
local cases = {
    {"ProbeNothing", function() end},
    {"ProbeNumber", function() return 7 end},
    {"ProbeNode", function() return kt.Node:create() end},
}
for _, case in ipairs(cases) do
    local className, make = case[1], case[2]
    kts.CustomGUIReader:create(className, make, function() error("no widget, no properties") end)
    local path = base .. "_" .. className .. ".json"
    local f = io.open(path, "wb")
    f:write('{"version":"0.2.5.0","widgetTree":{"classname":"' .. className .. '","options":{"customProperty":"{}"}}}')
    f:close()
    written[#written + 1] = path
    check.eq(reader:widgetFromJsonFile(path), nil, className)
end
for _, path in ipairs(written) do
    os.remove(path)
end
os.remove(base)

-- A layout with animations: the widgets are a script-defined class, the walk plays by name.
kts.CustomGUIReader:create("ActionProbe", function() return ktui.Widget:create() end, nil)
local panel = reader:widgetFromJsonFile(layouts .. "actions.json")
check.eq(tolua.type(panel), "ktui.Layout", "the layout loads")
scene:addChild(panel)
local walker = panel:getChildByName("walker")
check.eq(tolua.type(walker), "ktui.Widget", "the walker is the script's class")

local manager = director:getActionManager()
local actions = kts.ActionManagerEx:getInstance()
local walk = actions:playActionByName("actions.json", "walk")
check.eq(tolua.type(walk), "kts.ActionObject", "played by name")
check.eq(walk:getName(), "walk", "the walk")
check.near(walk:getTotalTime(), 2.5, "frames 0, 10, 25 at 0.1 s")
check.eq(walk:isPlaying(), true, "playing")
manager:update(0)
local rows = {
    -- time since the start, position x, y, opacity
    {0.5, 50, 25, 127},
    {1.0, 100, 50, 255},
    {1.75, 100, 125, 178},
    {2.5, 100, 200, 100},
}
local clock = 0
for _, row in ipairs(rows) do
    manager:update(row[1] - clock)
    clock = row[1]
    check.near(walker:getPositionX(), row[2], "x at " .. row[1], 0.01)
    check.near(walker:getPositionY(), row[3], "y at " .. row[1], 0.01)
    check.near(walker:getOpacity(), row[4], "opacity at " .. row[1], 1)
end
step(2)
check.eq(walk:isPlaying(), false, "done after its last step")
check.eq(actions:playActionByName("actions.json", "none"), nil, "no animation of that name")

-- Count errors of create, and nothing registered by them.
local function f() end
check.errorTexts({
    {function() kts.CustomGUIReader:create() end,
        "kts.CustomGUIReader:create has wrong number of arguments: 0, was expecting 3"},
    {function() kts.CustomGUIReader:create("Rejected", f) end,
        "kts.CustomGUIReader:create has wrong number of arguments: 2, was expecting 3"},
    {function() kts.CustomGUIReader:create("Rejected", f, f, f) end,
        "kts.CustomGUIReader:create has wrong number of arguments: 4, was expecting 3"},
    {function() kts.CustomGUIReader:create({}, f, f) end,
        "kts.CustomGUIReader:create has wrong number of arguments: 3, was expecting 3"},
}, "create")
check.eq(reader:getCustomObject("Rejected"), nil, "nothing registered")

-- A nil or foreign self raises instead of reaching the reader.
for i, self in ipairs({false, kt.Node:create(), custom}) do
    check.fails(function() kts.GUIReader.widgetFromJsonFile(self or nil, layouts .. "custom.json") end,
        "invalid 'self'", "self " .. i)
    check.fails(function() kts.GUIReader.getFilePath(self or nil) end, "invalid 'self'", "self " .. i)
end

panel:removeFromParent()
kts.ActionManagerEx:destroyInstance()
