-- The old editor actions from a script: keyframes make eased steps that run on a node, and the
-- manager answers nil for animations it does not hold.
local check = require "support.check"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local manager = director:getActionManager()

local node = kt.Node:create()
scene:addChild(node)

-- A move frame eased with quartic ease-out, half way through its second.
local move = kts.ActionMoveFrame:new()
move:setPosition({x = 100, y = 0})
move:setEasingType(11)
check.eq(move:getFrameType(), 0, "move frame type")
node:runAction(move:getAction(1))
manager:update(0)
manager:update(0.5)
check.near(node:getPositionX(), 100 * (1 - 0.5 ^ 4), "quartic ease-out at half")

-- From a source frame a rotation turns by the difference.
local from = kts.ActionRotationFrame:new()
from:setRotation(350)
local to = kts.ActionRotationFrame:new()
to:setRotation(10)
node:setRotation(350)
node:runAction(to:getAction(1, from))
manager:update(0)
manager:update(1)
check.near(node:getRotation(), 10, "350 to 10 by -340")

-- Bezier easing from four parameters.
local fade = kts.ActionFadeFrame:new()
fade:setOpacity(200)
fade:setEasingType(-1)
fade:setEasingParameter({0, 1, 1, 1})
check.eq(fade:getOpacity(), 200, "opacity kept")
node:setOpacity(0)
node:runAction(fade:getAction(1))
manager:update(0)
manager:update(0.5)
check.near(node:getOpacity(), math.floor(200 * 0.875), "bezier ease at half", 1)

local tint = kts.ActionTintFrame:new()
tint:setColor({r = 1, g = 2, b = 3})
check.eq(tint:getColor().b, 3, "tint colour")
local scale = kts.ActionScaleFrame:new()
check.eq(scale:getScaleX(), 1, "scale starts at 1")

local actions = kts.ActionManagerEx:getInstance()
check.eq(actions:getActionByName("missing.json", "walk"), nil, "unknown file")
check.eq(actions:playActionByName("missing.json", "walk"), nil, "nothing played")
check.eq(actions:stopActionByName("missing.json", "walk"), nil, "nothing stopped")
local animation = kts.ActionObject:new()
animation:setName("idle")
check.eq(animation:getName(), "idle", "name")
check.eq(animation:isPlaying(), false, "not playing")
kts.ActionManagerEx:destroyInstance()
