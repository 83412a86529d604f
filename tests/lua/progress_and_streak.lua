-- A progress timer and a motion streak made and driven from a script.
local check = require "support.check"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local image = here .. "../fixtures/images/gradient.png"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)

local timer = kt.ProgressTimer:create(kt.Sprite:create(image))
check.eq(tolua.type(timer), "kt.ProgressTimer", "created as its own class")
check.eq(tolua.type(timer:getSprite()), "kt.Sprite", "the sprite it shows")
-- Setters chain; the enumeration goes by number (1 is the bar).
timer:setType(1):setMidpoint({x = 0, y = 0.5}):setBarChangeRate({x = 1, y = 0})
check.eq(timer:getType(), 1, "type")
check.near(timer:getMidpoint().y, 0.5, "midpoint")
check.near(timer:getBarChangeRate().x, 1, "bar change rate")
timer:setPercentage(150)
check.eq(timer:getPercentage(), 100, "percentage is clamped")
timer:setPercentage(40)
check.near(timer:getPercentage(), 40, "percentage")
-- The vertex list stays native (its counts are tested there); scripts see the listed functions only.
check.eq(timer.getVertexCount, nil, "no vertex list for scripts")
timer:setPosition(60, 60)
scene:addChild(timer)

local streak = kt.MotionStreak:create(0.5, 1, 8, {r = 255, g = 0, b = 0}, image)
check.eq(tolua.type(streak), "kt.MotionStreak", "created from a file")
check.truthy(streak:getTexture(), "its texture")
local fromTexture = kt.MotionStreak:create(0.5, 1, 8, {r = 0, g = 0, b = 255}, streak:getTexture())
check.eq(fromTexture:getTexture(), streak:getTexture(), "created from a texture")
streak:setStroke(12)
check.eq(streak:getStroke(), 12, "stroke")
check.eq(streak:isFastMode(), true, "fast mode is on by default")
streak:setFastMode(false)
check.eq(streak:isFastMode(), false, "fast mode off")
scene:addChild(streak)

-- Each frame records the head where it was moved.
streak:setPosition(10, 10)
step(1)
streak:setPosition(50, 10)
step(1)
streak:setPosition(90, 40)
step(1)
check.eq(streak:getPositionX(), 90, "the head")
check.truthy(streak:getPointCount() >= 2, "points recorded: " .. streak:getPointCount())
streak:tintWithColor({r = 0, g = 255, b = 0}):reset()
check.eq(streak:getPointCount(), 0, "reset forgets every point")

check.fails(function() kt.MotionStreak:create(0.5, 1, 8) end, "kt.MotionStreak:create has wrong number of arguments: 3")
