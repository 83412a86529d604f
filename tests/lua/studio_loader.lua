-- Node trees loaded from a script: the root as its own class, and a function called for each
-- node below the root while the tree loads, held as long as the root lives.
local check = require "support.check"
local registry = require "support.registry"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local trees = here .. "../fixtures/nodetree/"
local widgets = trees .. "widgets.csb"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local start = registry.functionCount()

-- One argument: the root as its most derived class ("Panel" is built as a layout).
local plain = kt.StudioLoader:createNode(widgets)
check.eq(tolua.type(plain), "ktui.Layout", "the root's class")
check.eq(plain:getName(), "root", "the root")
check.eq(plain:getChildByName("image"):getName(), "image", "its children are there")
check.eq(kt.StudioLoader:createNode(trees .. "missing.csb"), nil, "a file that does not load")

-- Two arguments: every node below the root, each once and after its own subtree, before
-- createNode returns; never the root.
local seen, classes = {}, {}
local root = kt.StudioLoader:createNode(widgets, function(node)
    seen[#seen + 1] = node:getName()
    classes[node:getName()] = tolua.type(node)
end)
check.eq(table.concat(seen, " "), "image button box custom page dropped pages label", "the nodes called back")
check.eq(classes.image, "ktui.ImageView", "a node arrives as its own class")
check.eq(classes.button, "ktui.Button", "and so does a button")
check.eq(tolua.type(root), "ktui.Layout", "the root with a function")
check.eq(root:getChildByName("box"):getChildByName("button"):getName(), "button", "the tree is whole")
check.eq(registry.functionCount(), start + 1, "the function is held with the root")

-- A failed load gives the function back at once.
local called = 0
local count = function()
    called = called + 1
end
check.eq(kt.StudioLoader:createNode(trees .. "json/common.json", count), nil, "a .json file with a function")
check.eq(kt.StudioLoader:createNode(trees .. "missing.csb", count), nil, "a missing file with a function")
check.eq(kt.StudioLoader:createNode(trees .. "badoptions.csb", count), nil, "a file that fails its check")
check.eq(called, 0, "nothing is called back for a failed load")
check.eq(registry.functionCount(), start + 1, "a failed load keeps no function")

-- A value that is not a function is no function: the tree loads and nothing is held.
check.eq(tolua.type(kt.StudioLoader:createNode(widgets, 42)), "ktui.Layout", "a number for the function")
check.eq(registry.functionCount(), start + 1, "no function is held for it")

-- The function goes with the root: nothing holds the root past the frame's pool.
root = nil
step(1)
check.eq(registry.functionCount(), start, "the function is given back with its root")

-- A root that stays keeps its function.
local kept = kt.StudioLoader:createNode(widgets, function() end)
scene:addChild(kept)
step(1)
check.eq(registry.functionCount(), start + 1, "held while the root is in the scene")
kept:removeFromParent()
step(1)
check.eq(registry.functionCount(), start, "given back once the root goes")

check.errorTexts({
    {function()
        kt.StudioLoader:createNode()
    end, "kt.StudioLoader:createNode has wrong number of arguments: 0, was expecting 1"},
    {function()
        kt.StudioLoader:createNode(widgets, count, 3)
    end, "kt.StudioLoader:createNode has wrong number of arguments: 3, was expecting 1"},
    {function()
        kt.StudioLoader:createNode({}, count)
    end, "kt.StudioLoader:createNode has wrong number of arguments: 2, was expecting 1"},
}, "createNode's count errors")
check.eq(registry.functionCount(), start, "a count error stores no function")

-- Timelines: the file's own as its class, nil for a file that gives none, nothing for a file
-- that is no text.
local timeline = kt.StudioLoader:createTimeline(widgets)
check.eq(tolua.type(timeline), "kts.ActionTimeline", "a timeline from a .csb")
check.eq(timeline:getDuration(), 10, "with the file's duration")
check.eq(#timeline:getTimelines(), 1, "and its track")
local again = kt.StudioLoader:createTimeline(widgets)
check.eq(tolua.type(again), "kts.ActionTimeline", "a second call")
check.truthy(again ~= timeline, "each call makes its own")
check.eq(kt.StudioLoader:createTimeline(trees .. "missing.csb"), nil, "a missing file")
check.eq(kt.StudioLoader:createTimeline(trees .. "json/red.png"), nil, "a file that is no timeline")
check.eq(select("#", kt.StudioLoader:createTimeline({})), 0, "a file that is not text gives no result")
check.errorTexts({
    {function()
        kt.StudioLoader:createTimeline()
    end, "kt.StudioLoader:createTimeline has wrong number of arguments: 0, was expecting 1\n "},
    {function()
        kt.StudioLoader:createTimeline(widgets, widgets)
    end, "kt.StudioLoader:createTimeline has wrong number of arguments: 2, was expecting 1\n "},
}, "createTimeline's count errors")
