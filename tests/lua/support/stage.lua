-- A running scene for scripts that tap what they place: the director runs a fresh scene, drawn
-- once, and taps land at scene points.
local stage = {}

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
stage.fixtures = here .. "../../fixtures/"

function stage.start()
    local director = kt.Director:getInstance()
    local scene = kt.Scene:create()
    director:runWithScene(scene)
    step(1)
    return director, scene
end

-- A new node on the running scene.
function stage.freshNode()
    local node = kt.Node:create()
    kt.Director:getInstance():getRunningScene():addChild(node)
    return node
end

-- Runs two frames with the collector before and after, so that what nothing holds any more is
-- freed.
function stage.settle()
    collectgarbage()
    step(2)
    collectgarbage()
end

-- Steps frames until done() or about five seconds have passed.
function stage.waitUntil(done, what)
    for _ = 1, 500 do
        if done() then
            return
        end
        step(1)
        pause(10)
    end
    error("timed out waiting for " .. what)
end

-- A tap at scene point (x, y); with drift, the finger moves that many pixels right before it
-- lifts, as a real finger does.
function stage.tap(x, y, drift)
    local p = kt.Director:getInstance():convertToUI({x = x, y = y})
    touch("began", {1}, p.x, p.y)
    if drift then
        touch("moved", {1}, p.x + drift, p.y)
    end
    touch("ended", {1}, p.x + (drift or 0), p.y)
end

-- How often the renderer really draws a subtree: counted(node) puts a GL node that counts its
-- drawings under node and returns node; drawsPerFrame() runs a frame, then tells how many drawings
-- the next one made.
function stage.drawCounter()
    local draws = 0
    local function counted(node)
        local counter = kt.GLNode:create()
        counter:registerScriptDrawHandler(function()
            draws = draws + 1
        end)
        node:addChild(counter)
        return node
    end
    local function drawsPerFrame()
        step(1)
        draws = 0
        step(1)
        return draws
    end
    return counted, drawsPerFrame
end

return stage
