-- Entry script of the demo bundle: a few hundred balls from the demo sheet bouncing around the
-- window in one batch, and a spinner stepping through the cached "spin" animation.

-- Every error that escapes a call into Lua ends up here. It writes the message and where it came
-- from, once: main's own failure passes twice (caught below, then rethrown to the host).
local reported
function __G__TRACKBACK__(message)
    if message ~= reported then
        io.stderr:write("LUA ERROR: " .. tostring(message) .. "\n" .. debug.traceback("", 2) .. "\n")
    end
    reported = message
    return message
end

local BALLS = 300
local SPEED = 240 -- largest speed along an axis, points per second

-- A fixed walk (a 32-bit linear congruential generator) so every run starts from the same picture.
local seed = 12345
local function nextRandom()
    -- seed * 1103515245 + 12345 modulo 2^32, in two halves so no product passes 2^53.
    local low, high = seed % 65536, math.floor(seed / 65536)
    local a = 1103515245
    seed = (low * a + (high * a % 65536) * 65536 + 12345) % 4294967296
    return math.floor(seed / 256) % 65536 / 65535
end

local function buildScene()
    local director = kt.Director:getInstance()
    local size = director:getWinSize()
    local animations = kt.AnimationCache:getInstance()
    animations:addAnimations("sprites/anims.plist")
    local first = kt.SpriteFrameCache:getInstance():getSpriteFrame("ball-0")
    local spin = animations:getAnimation("spin")
    assert(first and spin, "the demo sheet or its animations cannot be read")

    local scene = kt.Scene:create()
    scene:addChild(kt.LayerColor:create({r = 20, g = 31, b = 51, a = 255}, size.width, size.height))
    local batch = kt.SpriteBatchNode:createWithTexture(first:getTexture(), BALLS)
    scene:addChild(batch)

    local balls = {}
    for i = 0, BALLS - 1 do
        local sprite = kt.Sprite:createWithSpriteFrameName("ball-" .. (i % 4))
        local x, y = nextRandom() * size.width, nextRandom() * size.height
        sprite:setPosition(x, y)
        batch:addChild(sprite)
        balls[#balls + 1] = {sprite = sprite, x = x, y = y, vx = (nextRandom() - 0.5) * SPEED,
                             vy = (nextRandom() - 0.5) * SPEED}
    end

    local spinner = kt.Sprite:createWithSpriteFrameName("spin-0")
    spinner:setScale(3)
    spinner:setPosition(size.width / 2, size.height / 2)
    scene:addChild(spinner, 1)

    local step = spin:getDelayPerUnit()
    local spinFrames = #spin:getFrames()
    local clock = 0
    local function update(delta)
        for _, ball in ipairs(balls) do
            local x, y = ball.x + ball.vx * delta, ball.y + ball.vy * delta
            if x < 0 or x > size.width then ball.vx = -ball.vx end
            if y < 0 or y > size.height then ball.vy = -ball.vy end
            ball.x, ball.y = x, y
            ball.sprite:setPosition(x, y)
        end
        clock = clock + delta
        spinner:setDisplayFrameWithAnimationName("spin", math.floor(clock / step) % spinFrames)
    end
    director:getScheduler():scheduleScriptFunc(update, 0, false)
    return scene
end

local function main()
    local director = kt.Director:getInstance()
    director:runWithScene(buildScene())
end

-- The call that runs this file looked its message handler up before the handler above existed,
-- so main runs under it here; a failure is rethrown so the host sees the script fail.
local ok, message = xpcall(main, __G__TRACKBACK__)
if not ok then
    error(message, 0)
end
