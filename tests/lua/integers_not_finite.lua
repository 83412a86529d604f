-- NaN and the infinities where the game API or an array of integers reads an integer: they name no
-- integer, so the call is refused with the argument named, as the engine's own bindings refuse them,
-- and nothing changes.
local check = require "support.check"
local stage = require "support.stage"

local _, scene = stage.start()
local nan, inf = 0 / 0, 1 / 0
local function notFinite(call, n, name)
    return string.format("%s: argument %d%s is not a finite number", call, n, name and " (" .. name .. ")" or "")
end

-- ---- the game API ------------------------------------------------------------------------

-- A handler refused with its opcode is never kept: the function can be collected.
local handlers = setmetatable({}, {__mode = "k"})
local message = TransMsg()
local body = ProtocolUtils()
body.uLen = 7
check.errorTexts({
    {function()
        local f = function() end
        handlers[f] = true
        NetUtils:registerNetRecvScriptHandler(nan, f)
    end, notFinite("NetUtils:registerNetRecvScriptHandler", 1, "opcode")},
    {function() NetUtils:registerNetRecvScriptCallback(inf, "f") end,
        notFinite("NetUtils:registerNetRecvScriptCallback", 1, "opcode")},
    {function() NetUtils:isRegistedProtocol(-inf) end, notFinite("NetUtils:isRegistedProtocol", 1, "opcode")},
    {function() NetUtils:sendMessage(nan, message) end, notFinite("NetUtils:sendMessage", 1, "opcode")},
    {function() message:writeInt(nan) end, notFinite("TransMsg:writeInt", 1, "value")},
    {function() message:writeDWord(-inf) end, notFinite("TransMsg:writeDWord", 1, "value")},
    {function() message:writeByte(inf) end, notFinite("TransMsg:writeByte", 1, "value")},
    {function() message:skip(nan) end, notFinite("TransMsg:skip", 1, "count")},
    {function() TransMsg:new_local(nil, nan) end, notFinite("TransMsg:new_local", 2, "length")},
    {function() UIOperatorUtils:showScriptAlert("text", nan) end, notFinite("UIOperatorUtils:showScriptAlert", 2, "type")},
    {function() SetFetchLocalStringFuncHandler(inf) end, notFinite("SetFetchLocalStringFuncHandler", 1, "handler")},
    {function() body.uLen = nan end, notFinite("ProtocolUtils.uLen", 1)},
}, "game API")
collectgarbage()
collectgarbage()
check.eq(next(handlers), nil, "the refused handler is not kept")
check.eq(message:dataSize(), 0, "nothing was written")
check.eq(body.uLen, 7, "the variable keeps its value")

-- Finite numbers still convert as before.
message:writeInt(-3.7)
check.eq(message:dataSize(), 4)
check.eq(message:readInt(), -3)

-- ---- arrays of integers ------------------------------------------------------------------

-- 16 x 16, all white.
local white = stage.fixtures .. "sprites/b.png"
local square = {{x = 0, y = 0}, {x = 16, y = 0}, {x = 16, y = 16}, {x = 0, y = 16}}
local rect = {x = 0, y = 0, width = 16, height = 16}

-- The colour the last frame left at the node's point (x, y).
local function pixel(node, x, y)
    local at = node:convertToWorldSpace({x = x, y = y})
    local rgba = gl.readPixels(math.floor(at.x), math.floor(at.y), 1, 1, 0x1908, 0x1401, 4)
    return string.format("%d,%d,%d", rgba[1], rgba[2], rgba[3])
end

-- Each case: the triangles of the square, then the error or how many of the two triangles are drawn.
local refused = notFinite("ktexp.SpritePolygon:create", 3, "indices")
local polygons = {
    {{0, 1, 2, 0, 2, 3}, 2},
    {{0, 1, 2}, 1},
    {{0, 1, 2, 0, 2, nan}, refused},
    {{0, 1, 2, 0, inf, 3}, refused},
    {{-inf, 1, 2, 0, 2, 3}, refused},
}
for _, case in ipairs(polygons) do
    local what = table.concat(case[1], ",")
    local sprite
    local text = check.errorText(function() sprite = ktexp.SpritePolygon:create(white, square, case[1], rect) end)
    if type(case[2]) == "string" then
        check.eq(text, case[2], what)
        check.eq(sprite, nil, what .. ": no sprite")
    else
        check.eq(text, nil, what)
        -- Four times its size: (12, 2) and (2, 12) lie on either side of the diagonal the two
        -- triangles share.
        sprite:setScale(4)
        sprite:setPosition(100, 100)
        scene:addChild(sprite)
        step(1)
        local drawn = 0
        for _, at in ipairs({{12, 2}, {2, 12}}) do
            if pixel(sprite, at[1], at[2]) == "255,255,255" then
                drawn = drawn + 1
            end
        end
        check.eq(drawn, case[2], what .. ": triangles drawn")
        sprite:removeFromParent()
    end
end
-- The form with vertex records reads its indices the same way.
local function vertex(x, y)
    return {vertices = {x = x, y = y, z = 0}, colors = {r = 255, g = 255, b = 255, a = 255}, texCoords = {u = 0, v = 0}}
end
check.eq(check.errorText(function()
    ktexp.SpritePolygon:create(white, {vertex(0, 0), vertex(4, 0), vertex(4, 4)}, {0, 1, nan})
end), notFinite("ktexp.SpritePolygon:create", 3, "indices"), "vertex records")

-- A generated binding that reads an array of integers names it too, with each of its counts.
local armature = kts.Armature:create()
scene:addChild(armature)
local animation = armature:getAnimation()
check.errorTexts({
    {function() animation:playWithIndexes({0, nan}) end,
        notFinite("kts.ArmatureAnimation:playWithIndexes", 1, "movementIndexes")},
    {function() animation:playWithIndexes({inf}, 2) end,
        notFinite("kts.ArmatureAnimation:playWithIndexes", 1, "movementIndexes")},
    {function() animation:playWithIndexes({0}, nan, true) end,
        notFinite("kts.ArmatureAnimation:playWithIndexes", 2, "durationTo")},
}, "generated arrays")
step(1)
