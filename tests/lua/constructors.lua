-- `new` on a class table: an object made without its init. Engine objects come autoreleased and
-- live until the frame's pool lets them go; kt.StudioLoader and ktexp.AudioProfile are Lua's to
-- collect. Which classes have `new` is checked by the whole-API test.
local check = require "support.check"

local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)

-- A button from new has no renderers until it is initialised.
local button = ktui.Button:new()
check.eq(tolua.type(button), "ktui.Button")
check.eq(button:getReferenceCount(), 1, "only the pool holds it")
check.eq(button:getVirtualRenderer(), nil, "not initialised")
check.truthy(button:init(""), "init on a button from new")
check.truthy(button:getVirtualRenderer() ~= nil, "initialised")

-- Only a count of 0: the count error names the class and its constructor.
check.errorTexts({
    {function() ktui.Button:new(1) end, "ktui.Button:Button has wrong number of arguments: 1, was expecting 0 \n"},
    {function() kt.Node:new(1, 2) end, "kt.Node:Node has wrong number of arguments: 2, was expecting 0 \n"},
    {function() kt.StudioLoader:new("x") end,
     "kt.StudioLoader:StudioLoader has wrong number of arguments: 1, was expecting 0 \n"},
    {function() ktexp.AudioProfile:new({}) end,
     "ktexp.AudioProfile:AudioProfile has wrong number of arguments: 1, was expecting 0 \n"},
})

-- The pool lets go of what nothing else holds: its value is emptied. A parent or a retain keeps one.
local gone = ktui.Button:new()
local kept = ktui.Button:new()
kept:retain()
local child = kt.Node:new()
scene:addChild(child)
step(1)
check.fails(function() gone:getName() end, "invalid 'self' in function")
check.eq(kept:getReferenceCount(), 1, "retained")
check.eq(child:getReferenceCount(), 1, "held by its parent")
kept:release()
child:removeFromParent()

-- Every class's own new makes an object of that class, and an object that was never initialised
-- goes again without fault, whether the pool or Lua's collector lets it go.
local owned = debug.getregistry().tolua_gc
local function collectable()
    local count = 0
    for _ in pairs(owned) do
        count = count + 1
    end
    return count
end
local made = 0
for _, module in ipairs({"kt", "kts", "ktui", "ktexp"}) do
    for name, class in pairs(_G[module]) do
        if type(class) == "table" and type(rawget(class, "new")) == "function" then
            local object = class:new()
            local luaName = module .. "." .. name
            -- Both tiled-map classes answer to the experimental module's names (the short names map there).
            check.truthy(tolua.type(object) == luaName or tolua.type(object) == "ktexp." .. name, luaName)
            made = made + 1
        end
    end
end
check.truthy(made >= 102, "every class with new made one")
step(1)

-- The two plain classes: handed to Lua's collector, and collected.
for _, class in ipairs({kt.StudioLoader, ktexp.AudioProfile}) do
    collectgarbage("collect")
    local before = collectable()
    local object = class:new()
    check.eq(collectable(), before + 1, tolua.type(object) .. " is Lua's")
    object = nil
    collectgarbage("collect")
    check.eq(collectable(), before, "collected")
end
