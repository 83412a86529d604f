-- A draw function inside a clipping node, a clipping rectangle or an auto-drawing render texture
-- removes that node while the frame draws it. Whatever the node switched on for its content (the
-- stencil test, the scissor test, the texture's frame buffer and viewport) is switched off where
-- the node would have ended, so a sprite drawn after it shows in that frame and in every frame after.
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()
-- 16 x 16, all white.
local white = stage.fixtures .. "sprites/b.png"

-- The colour the last frame left at scene point (x, y).
local function pixel(x, y)
    local rgba = gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4)
    return string.format("%d,%d,%d", rgba[1], rgba[2], rgba[3])
end

local lit, dark = "255,255,255", "0,0,0"

-- Each makes the node, which shows its content only over (0, 0)-(64, 64) of the screen.
-- content: what the screen shows at (32, 32) and (100, 100), inside and outside that square, in
-- the frame of the removal, when nothing else holds the node and when the script does; nil where
-- the content goes into a texture. Nothing queued after the removal is drawn of a node that is
-- freed; one that is held draws all its content, still clipped.
local cases = {
    {"a clipping node", function()
        local stencil = kt.Sprite:create(white)
        stencil:setScale(4)
        stencil:setPosition(32, 32)
        return kt.ClippingNode:create(stencil)
    end, content = {freed = {dark, dark}, held = {lit, dark}}},
    {"a clipping rectangle", function()
        return kt.ClippingRectangleNode:create({x = 0, y = 0, width = 64, height = 64})
    end, content = {freed = {dark, dark}, held = {lit, dark}}},
    {"an auto-drawing render texture", function()
        local rt = kt.RenderTexture:create(64, 64)
        rt:setPosition(32, 32)
        rt:setAutoDraw(true)
        return rt
    end},
}

for _, case in ipairs(cases) do
    for _, held in ipairs({false, true}) do
        local name = case[1] .. (held and ", held by the script" or ", held by nothing else")
        local node = case[2]()
        scene:addChild(node)
        -- The draw function first, then content that is queued after it.
        local glNode = kt.GLNode:create()
        node:addChild(glNode)
        local content = kt.Sprite:create(white)
        content:setScale(8)
        content:setPosition(64, 64)
        node:addChild(content)
        local after = kt.Sprite:create(white)
        after:setPosition(200, 150)
        scene:addChild(after)
        if held then
            node:retain()
        end
        local calls = 0
        glNode:registerScriptDrawHandler(function()
            calls = calls + 1
            if calls == 2 then
                node:removeFromParent()
            end
        end)
        -- A first frame, so that only the scene (and the script, if it holds it) holds the node.
        step(1)
        check.eq(pixel(200, 150), lit, name .. ": drawn before the removal")

        step(1)
        check.eq(calls, 2, name .. ": removed in the frame")
        check.eq(tolua.isnull(node), not held, name .. ": freed in the frame unless held")
        check.eq(pixel(200, 150), lit, name .. ": the frame of the removal")
        if case.content then
            local expected = case.content[held and "held" or "freed"]
            check.eq(pixel(32, 32), expected[1], name .. ": its content inside the square")
            check.eq(pixel(100, 100), expected[2], name .. ": its content outside the square")
        end
        step(1)
        check.eq(pixel(200, 150), lit, name .. ": the frame after")
        step(5)
        check.eq(pixel(200, 150), lit, name .. ": five frames later")
        if held then
            check.eq(calls, 2, name .. ": not drawn once removed")
            node:release()
        end
        scene:removeAllChildren()
        stage.settle()
    end
end

check.eq(director:getRunningScene(), scene, "the scene still runs")
