-- Scene transitions and grid effects driven from a script, on the real clock.
local check = require "support.check"

local director = kt.Director:getInstance()
local first = kt.Scene:create()
director:runWithScene(first)
step(1)

-- Frames until the scene runs; the clock is real, so give it a few seconds at most.
local function stepUntilRunning(scene, what)
    local started = os.clock()
    while director:getRunningScene() ~= scene do
        check.truthy(os.clock() - started < 10, what .. ": the transition ended in time")
        step(1)
    end
end

check.eq(kt.TransitionFade:create(0.5, first), nil, "the running scene cannot come in again")

local scene = kt.Scene:create()
local fade = kt.TransitionFade:create(0.5, scene)
check.eq(tolua.type(fade), "kt.TransitionFade", "created as its own class")
check.near(fade:getDuration(), 0.5, "duration")
check.eq(fade:getInScene(), scene, "the incoming scene")
kt.Director:getInstance():replaceScene(fade)
step(1)
check.eq(director:getRunningScene(), fade, "the transition runs between the scenes")
stepUntilRunning(scene, "fade")

-- A page turn, and a flip with its orientation given by number.
local third = kt.Scene:create()
director:replaceScene(kt.TransitionPageTurn:create(0.2, third, false))
stepUntilRunning(third, "page turn")
local fourth = kt.Scene:create()
director:replaceScene(kt.TransitionFlipX:create(0.2, fourth, 0))
stepUntilRunning(fourth, "flip")

-- A grid effect on a grid node, then the grid stopped.
local grid = kt.NodeGrid:create()
fourth:addChild(grid)
grid:addChild(kt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}))
local waves = kt.Waves3D:create(0.1, {width = 4, height = 4}, 2, 5)
check.eq(waves:getAmplitudeRate(), 1, "the effect's own amplitude rate")
waves:setAmplitudeRate(0.5)
check.eq(waves:getAmplitudeRate(), 0.5, "set")
grid:runAction(waves)
step(1)
check.truthy(grid:getGrid():isActive(), "the effect gave the node a grid")
local started = os.clock()
while grid:getNumberOfRunningActions() > 0 do
    check.truthy(os.clock() - started < 10, "the effect ended in time")
    step(1)
end
check.truthy(grid:getGrid():isActive(), "the distortion stays after the effect")
grid:runAction(kt.StopGrid:create())
step(1)
check.eq(grid:getGrid():isActive(), false, "stopped")

check.fails(function() kt.TransitionScene.finish({}) end, "invalid 'self'")
