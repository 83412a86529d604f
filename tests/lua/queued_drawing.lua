-- Drawing queued for a node that a script frees before the frame is drawn: the frame draws what is
-- left and nothing of what went, whether the node queued its commands itself (a render texture's
-- begin and end in an update) or in the visit that a script ran inside (a rich text laid out as it
-- is visited, a custom node's handler removing what was visited before it).
local check = require "support.check"
local stage = require "support.stage"

local director, scene = stage.start()
local fixtures = stage.fixtures
-- 16 x 16, all white.
local white = fixtures .. "sprites/b.png"

-- The colour the last frame left at scene point (x, y).
local function pixel(x, y)
    local rgba = gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4)
    return string.format("%d,%d,%d", rgba[1], rgba[2], rgba[3])
end

-- A render texture of 32 x 32 at (x, y), drawn with the scene; a frame passes so that only the
-- scene holds it.
local function renderTexture(x, y)
    local rt = kt.RenderTexture:create(32, 32)
    rt:setPosition(x, y)
    scene:addChild(rt)
    step(1)
    return rt
end

local function fill(rt, r, g, b)
    rt:beginWithClear(r, g, b, 1)
    rt["end"](rt)
end

-- ---- A render texture's own commands ------------------------------------------------------------

-- {name, what runs before the frame; it answers the colour expected at (100, 100)}. The commands
-- are queued outside the visit, as a game does in an update.
local rows = {
    {"begin and end, then removed", function()
        local rt = renderTexture(100, 100)
        fill(rt, 1, 0, 0)
        rt:removeFromParent()
        return "0,0,0"
    end},
    {"a sprite drawn into it, then the sprite removed", function()
        local rt = renderTexture(100, 100)
        local sprite = kt.Sprite:create(white)
        scene:addChild(sprite)
        step(1)
        rt:beginWithClear(0, 0, 1, 1)
        sprite:setPosition(16, 16)
        sprite:visit()
        rt["end"](rt)
        sprite:removeFromParent()
        return "0,0,255"
    end},
    {"removed, then another one queued", function()
        local first = renderTexture(100, 100)
        fill(first, 1, 0, 0)
        first:removeFromParent()
        first = nil
        -- Likely where the first one was.
        local second = kt.RenderTexture:create(32, 32)
        second:setPosition(100, 100)
        scene:addChild(second)
        fill(second, 0, 1, 0)
        return "0,255,0"
    end},
    {"removed inside an update", function()
        local rt = renderTexture(100, 100)
        local ticker = kt.Node:create()
        scene:addChild(ticker)
        ticker:scheduleUpdateWithPriorityLua(function()
            ticker:unscheduleUpdate()
            fill(rt, 1, 0, 0)
            rt:removeFromParent()
            ticker:removeFromParent()
        end, 0)
        return "0,0,0"
    end},
}
for _, row in ipairs(rows) do
    local name, run = row[1], row[2]
    local expected = run()
    step(1)
    check.eq(pixel(100, 100), expected, name .. ": the frame")
    scene:removeAllChildren()
    stage.settle()
end

-- ---- A rich text laid out in its visit ---------------------------------------------------------

-- A rich text, in a panel of its own, whose custom node's enter handler runs what a row gives it;
-- the layout happens when the rich text is next visited, after the sprite placed before it. A frame
-- passes first, so that only the scene holds the panel and the rich text.
local function richTextBeside(sprite, onEnter)
    local panel = kt.Node:create()
    scene:addChild(panel)
    local rich = ktui.RichText:create()
    rich:ignoreContentAdaptWithSize(true)
    rich:setPosition(300, 300)
    panel:addChild(rich)
    step(1)
    local custom = kt.Node:create()
    custom:setContentSize({width = 10, height = 10})
    custom:registerScriptHandler(function(event)
        if event == "enter" then
            onEnter(sprite, rich)
        end
    end)
    rich:pushBackElement(ktui.RichElementCustomNode:create(1, {r = 255, g = 255, b = 255}, 255, custom))
    return rich
end

local visited = {
    {"removes a sprite drawn before it", function(sprite) sprite:removeFromParent() end, "0,0,0"},
    {"empties the scene", function() scene:removeAllChildren() end, "0,0,0"},
    {"removes its own panel", function(_, rich) rich:getParent():removeFromParent() end, "255,255,255"},
    {"removes itself", function(_, rich) rich:removeFromParent() end, "255,255,255"},
    -- The new sprite, visited after the rich text, may take the freed one's place in memory.
    {"removes a sprite and adds another", function(sprite, rich)
        sprite:removeFromParent()
        local other = kt.Sprite:create(white)
        other:setPosition(100, 100)
        rich:getParent():addChild(other)
    end, "255,255,255"},
    {"moves the sprite", function(sprite) sprite:setPosition(200, 200) end, "255,255,255"},
}
for _, row in ipairs(visited) do
    local name, onEnter, expected = row[1], row[2], row[3]
    local sprite = kt.Sprite:create(white)
    sprite:setPosition(100, 100)
    scene:addChild(sprite)
    step(1)
    richTextBeside(sprite, onEnter)
    step(1)
    check.eq(pixel(100, 100), expected, name .. ": the frame")
    scene:removeAllChildren()
    stage.settle()
end

-- ---- A draw function that makes or frees what draws ------------------------------------------------

-- {name, what the GL node's draw function does the first time, the colour expected at (100, 100)}; a
-- sprite there is queued after the GL node.
local drawing = {
    -- Each clipping node takes a render queue of its own: the renderer's queues move as it draws them.
    {"makes clipping nodes", function(held)
        for i = 1, 200 do
            held[i] = kt.ClippingNode:create()
        end
    end, "255,255,255"},
    {"removes the sprite queued after it", function(_, sprite) sprite:removeFromParent() end, "0,0,0"},
}
for _, row in ipairs(drawing) do
    local name, draw, expected = row[1], row[2], row[3]
    local glNode = kt.GLNode:create()
    scene:addChild(glNode)
    local sprite = kt.Sprite:create(white)
    sprite:setPosition(100, 100)
    scene:addChild(sprite)
    step(1)
    local held, drawn = {}, 0
    glNode:registerScriptDrawHandler(function()
        drawn = drawn + 1
        if drawn == 1 then
            draw(held, sprite)
        end
    end)
    step(1)
    check.eq(drawn, 1, name .. ": drawn once")
    check.eq(pixel(100, 100), expected, name .. ": the frame")
    glNode:unregisterScriptDrawHandler()
    scene:removeAllChildren()
    held = nil
    stage.settle()
end

check.eq(director:getRunningScene(), scene, "the scene still runs")
