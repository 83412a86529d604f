-- A node's children list finds every child a script can make, also those whose class the engine's
-- converter knows by no name of its own: kt.GLNode (registered by hand) and the game API's nodes.
local check = require "support.check"
local stage = require "support.stage"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
kt.FileUtils:getInstance():addSearchPath(here .. "../fixtures/panels/base/", true)

local _, scene = stage.start()
local parent = kt.Node:create()
scene:addChild(parent)

local function added(node)
    parent:addChild(node)
    return node
end
local sceneBase = GameSceneBase:new()
local panel = BasePanel:create("ui/probe.json")
-- Each case: what, then a function that adds children to parent and gives back the values each
-- entry must be, in order, with the Lua class of each.
local kinds = {
    {"three GL nodes and a plain node", function()
        return {added(kt.GLNode:create()), added(kt.GLNode:create()), added(kt.Node:create()),
                added(kt.GLNode:create())}, {"kt.GLNode", "kt.GLNode", "kt.Node", "kt.GLNode"}
    end},
    {"a game scene base as a layer", function()
        return {added(tolua.cast(sceneBase, "kt.Layer"))}, {"kt.Layer"}
    end},
    {"a panel and its layout", function()
        check.eq(panel:open(parent), true)
        return {tolua.cast(panel, "kt.Node"), tolua.cast(panel:getRootLayout(), "ktui.Widget")},
            {"kt.Node", "ktui.Layout"}
    end},
}
for _, case in ipairs(kinds) do
    local values, classes = case[2]()
    local children = parent:getChildren()
    check.eq(#children, #values, case[1] .. ": every child listed")
    for i = 1, #values do
        check.truthy(rawequal(children[i], values[i]), case[1] .. ": entry " .. i .. " is the child's own value")
        check.eq(tolua.type(children[i]), classes[i], case[1] .. ": entry " .. i .. "'s class")
    end
    parent:removeAllChildren()
end

-- The list is a list: nothing left out leaves a hole, and a child's members work through it.
added(kt.Node:create())
added(kt.GLNode:create()):setTag(5)
local children = parent:getChildren()
check.eq(#children, 2)
check.eq(children[2]:getTag(), 5)
parent:removeAllChildren()
step(1)
sceneBase:delete()
