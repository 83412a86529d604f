-- Engine objects a script made through the game API and whose values it let go: the collector gives
-- back the references the value owned and frees nothing that anything else still holds.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()

local heard = {}
local function onText(text)
    heard[#heard + 1] = text
end
local function noop() end

-- Each case: what, make (the owned value), keep (something else takes the object; gives back a value
-- of the family kt.Ref that does not hold the owned value), use (what that holder can still do),
-- letGo (the holder lets the object go).
local node = kt.Node:create()
scene:addChild(node)
local retained
local cases = {
    {"a scene base made by calling its class, on the running scene", function() return GameSceneBase() end,
        function(made)
            local layer = tolua.cast(made, "kt.Layer")
            layer:setTag(71)
            scene:addChild(layer)
            return tolua.cast(made, "kt.Ref")
        end,
        function()
            step(2)
            return tolua.cast(scene:getChildByTag(71), "kt.Layer"):getTag() == 71
        end,
        function() scene:removeChildByTag(71) end},
    {"a scene base made by new_local that the script retained", function() return GameSceneBase:new_local() end,
        function(made)
            retained = tolua.cast(made, "kt.Ref")
            retained:retain()
            return retained
        end,
        function() return retained:getReferenceCount() == 1 end,
        function() retained:release() end},
    {"a rich text parser kept as a node's user object", function() return RichTextInfo:create(noop, onText, noop) end,
        function(made)
            node:setUserObject(tolua.cast(made, "kt.Ref"))
            return tolua.cast(made, "kt.Ref")
        end,
        function()
            heard = {}
            local parser = tolua.cast(node:getUserObject(), "RichTextInfo")
            return parser:parseString("<p>kept</p>") == true and heard[1] == "kept"
        end,
        function() node:setUserObject(nil) end},
}
for _, case in ipairs(cases) do
    local engineValue
    do
        engineValue = case[3](case[2]())
    end
    collectgarbage()
    collectgarbage()
    check.eq(tolua.isnull(engineValue), false, case[1] .. ": lives on once its owned value is collected")
    check.truthy(case[4](), case[1] .. ": still works")
    case[5]()
    check.eq(tolua.isnull(engineValue), true, case[1] .. ": freed once the holder lets it go")
end

-- A value that owns an object only scripts hold still frees it when collected, and one the script
-- released meanwhile gives back nothing more.
local alone
do
    alone = tolua.cast(GameSceneBase(), "kt.Ref")
end
collectgarbage()
collectgarbage()
check.eq(tolua.isnull(alone), true, "collected with its owned value")
local released
do
    local made = GameSceneBase()
    released = tolua.cast(made, "kt.Ref")
    scene:addChild(tolua.cast(made, "kt.Node"))
    released:release()
end
collectgarbage()
collectgarbage()
check.eq(tolua.isnull(released), false, "the scene's reference is not given back by the collector")
step(1)
scene:removeChild(tolua.cast(released, "kt.Node"))
check.eq(tolua.isnull(released), true)
