-- Actions from argument lists and point tables, call-function actions with an extra value,
-- DrawNode drawing from point tables and blend functions from two numbers.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local manager = director:getActionManager()
local function run(steps)
    for _, dt in ipairs(steps) do
        manager:update(dt)
    end
end
local node = kt.Node:create()
scene:addChild(node)
local start = registry.functionCount()

-- Three actions as arguments or as one array (a number between them skipped) make the same
-- sequence.
local function hops()
    return kt.MoveBy:create(0.5, {x = 10, y = 0}), kt.MoveBy:create(0.5, {x = 0, y = 10}),
        kt.MoveBy:create(0.5, {x = 1, y = 1})
end
local a, b, c = hops()
local fromArguments = kt.Sequence:create(a, b, c)
check.eq(tolua.type(fromArguments), "kt.Sequence", "a sequence")
check.near(fromArguments:getDuration(), 1.5, "three halves")
a, b, c = hops()
local fromArray = kt.Sequence:create({a, 7, b, c})
check.near(fromArray:getDuration(), 1.5, "the number is skipped")
node:setPosition(0, 0)
node:runAction(fromArray)
run({0, 0.5, 0.5, 0.5, 0.1})
check.near(node:getPositionX(), 11, "ran in order x")
check.near(node:getPositionY(), 11, "ran in order y")
check.eq(kt.Sequence:create({}), nil, "an empty array gives nil")
check.near(kt.Sequence:create(kt.DelayTime:create(2)):getDuration(), 2, "one action")
local spawn = kt.Spawn:create(kt.DelayTime:create(1), nil, kt.DelayTime:create(3))
check.near(spawn:getDuration(), 3, "the spawn skips nil")
check.fails(function() kt.Sequence:create() end,
    "kt.Sequence:create has wrong number of arguments: 0, was expecting 1\n", "no action")

-- An engine object that cannot be a step is refused where it stands, in either form, and nothing is
-- built; a number between two actions is still skipped. {what, the object, its class, why}.
local notSteps = {
    {"a sped-up move", function() return kt.Speed:create(kt.MoveBy:create(0.7, {x = 5, y = 0}), 1.3) end, "kt.Speed",
        "has no duration"},
    {"a follow", function() return kt.Follow:create(node) end, "kt.Follow", "has no duration"},
    {"a move repeated forever", function() return kt.RepeatForever:create(kt.MoveBy:create(0.7, {x = 5, y = 0})) end,
        "kt.RepeatForever", "never ends"},
    {"a node", function() return kt.Node:create() end, "kt.Node", "is no action"},
}
for _, made in ipairs({{"kt.Sequence", kt.Sequence}, {"kt.Spawn", kt.Spawn}}) do
    local name, class = made[1], made[2]
    for _, row in ipairs(notSteps) do
        local what, object, type, why = row[1], row[2], row[3], row[4]
        local reason = " is a " .. type .. ", which " .. why .. " and cannot be a step; give actions with a duration"
        local f = kt.CallFunc:create(function() end)
        check.errorTexts({
            {function() return class:create(f, 7, object()) end, name .. ":create: argument 3" .. reason},
            {function() return class:create({f, 7, object(), f}) end, name .. ":create: element 3" .. reason},
            {function() return class:create(object()) end, name .. ":create: argument 1" .. reason},
        }, name .. " of " .. what)
    end
    check.eq(tolua.type(class:create({kt.DelayTime:create(1), 7, kt.DelayTime:create(1)})), name,
        name .. ": a number between two actions is skipped")
end

-- CallFunc: the extra table on the first run only; a number never arrives.
local seen = {}
local callFunc = kt.CallFunc:create(function(target, extra)
    seen[#seen + 1] = (target == node and "node" or "?") .. (extra and (" " .. extra.tag) or "")
end, {tag = "extra"})
node:runAction(kt.Repeat:create(kt.Sequence:create(callFunc, kt.DelayTime:create(0.1)), 2))
run({0, 0.1, 0.1, 0.1})
check.eq(table.concat(seen, ","), "node extra,node", "extra table once")
seen = {}
node:runAction(kt.CallFunc:create(function(target, extra) seen[#seen + 1] = tostring(extra) end, 5))
run({0})
check.eq(seen[1], "nil", "a number is not passed")

-- A clone of an action holding an extra value, and actions that die unrun, give everything back.
local refs = 0
for _ in pairs(debug.getregistry()) do refs = refs + 1 end
do
    local unrun = kt.CallFunc:create(function() end, {big = true})
    unrun:retain()
    local twin = unrun:clone()
    twin:retain()
    twin:release()
    unrun:release()
end
step(2)
collectgarbage()
check.eq(registry.functionCount(), start, "functions given back")
local after = 0
for _ in pairs(debug.getregistry()) do after = after + 1 end
check.truthy(after <= refs, "the extra reference is given back when the action dies unrun")

-- Curves: three points for a Bezier, the fourth ignored; fewer give nothing.
local pts = {{x = 0, y = 10}, {x = 10, y = 10}, {x = 20, y = 0}, {x = 99, y = 99}}
check.eq(kt.BezierBy:create(1, {pts[1], pts[2]}), nil, "two points")
node:setPosition(0, 0)
node:runAction(kt.BezierTo:create(1, pts))
run({0, 1, 0.1})
check.near(node:getPositionX(), 20, "ends at point 3 x")
check.near(node:getPositionY(), 0, "ends at point 3 y")
check.fails(function() kt.CatmullRomTo:create(2, {}) end,
    "kt.CatmullRomTo:create has wrong number of arguments: 2, was expecting 2\n", "empty list")
node:setPosition(0, 0)
node:runAction(kt.CatmullRomBy:create(1, {{x = 0, y = 0}, {x = 5, y = 5}, {x = 10, y = 0}}))
run({0, 1, 0.1})
check.near(node:getPositionX(), 10, "spline ends at its last point")
check.eq(tolua.type(kt.CardinalSplineBy:create(1, pts, 0.5)), "kt.CardinalSplineBy", "cardinal")
check.eq(kt.CardinalSplineBy:create(1, {1, 2}, 0.5), nil, "non-table points")
local orbit = kt.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
local back = orbit:reverse()
check.truthy(back ~= nil, "camera reverse")
check.near(back:getDuration(), 1, "reverse keeps the duration")
local shaky = kt.Shaky3D:create(2, {width = 2, height = 2}, 1, false)
check.near(shaky:reverse():getDuration(), 2, "grid action reverse")
check.fails(function() shaky:reverse(1) end, "kt.GridAction:reverse has wrong number of arguments: 1, was expecting 0 \n")
check.fails(function() orbit:reverse(1) end, "kt.ActionCamera:reverse has wrong number of arguments: 1, was expecting 0 \n")

-- DrawNode: counts against the list, closed flag conversions, the count error for zero.
local draw = kt.DrawNode:create()
local red = {r = 1, g = 0, b = 0, a = 1}
local tri = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}
draw:drawPoly(tri, 4, true, red)
draw:drawPoly(tri, 1e12, true, red)
draw:drawPoly(tri, 3, 1, red)
check.fails(function() draw:drawPoly(tri, 0, true, red) end,
    "kt.DrawNode:drawPoly: argument 2 %(count%) must be a number of points of at least 1", "zero count")
check.fails(function() draw:drawPolygon(tri, 3, red, 1) end,
    "kt.DrawNode:drawPolygon has wrong number of arguments: 4, was expecting 5\n", "polygon count")
draw:drawPoly(tri, 3, nil, red)
draw:drawSolidPoly(tri, 3, red)
draw:drawPolygon(tri, 3, red, 1, red)
draw:drawPoints(tri, 3, red)
draw:drawPoints(tri, 3, 4, red)
draw:drawCardinalSpline(tri, 0.5, 10, red)
draw:drawCatmullRom(tri, 10, red)
draw:drawCatmullRom({}, 10, red)

-- Blend functions: two numbers, or one table through the generated function.
local sprite = kt.Sprite:create()
sprite:setBlendFunc(1, 771)
check.eq(sprite:getBlendFunc().src, 1, "src")
check.eq(sprite:getBlendFunc().dst, 771, "dst")
sprite:setBlendFunc({src = 770, dst = 1})
check.eq(sprite:getBlendFunc().src, 770, "table src")
check.eq(sprite:getBlendFunc().dst, 1, "table dst")
draw:setBlendFunc(1, 0)
check.eq(draw:getBlendFunc().dst, 0, "draw node")

-- Every class of the family, particle systems included (a preset reaches its base class's
-- binding), and an atlas node through a class derived from it.
local fire = kt.ParticleFire:create()
local particleBatch = kt.ParticleBatchNode:createWithTexture(fire:getTexture())
local maps = (debug.getinfo(1, "S").source:match("^@?(.*/)") or "./") .. "../fixtures/tilemaps/"
local family = {
    fire, particleBatch, kt.Sprite:create(), kt.LayerColor:create(), kt.DrawNode:create(),
    kt.SpriteBatchNode:createWithTexture(fire:getTexture()),
    kt.MotionStreak:create(0.5, 1, 8, {r = 255, g = 0, b = 0}, fire:getTexture()),
    kt.TileMapAtlas:create(maps .. "colors.png", maps .. "atlas-4x3.tga", 16, 16),
}
check.eq(#family, 8, "all made")
for _, target in ipairs(family) do
    local name = tolua.type(target)
    target:setBlendFunc(1, 771)
    check.eq(target:getBlendFunc().src, 1, name .. " pair src")
    check.eq(target:getBlendFunc().dst, 771, name .. " pair dst")
    target:setBlendFunc({src = 770, dst = 1})
    check.eq(target:getBlendFunc().src, 770, name .. " table src")
    check.eq(target:getBlendFunc().dst, 1, name .. " table dst")
    -- Numbers that do not convert leave the pair alone.
    target:setBlendFunc("one", 0)
    check.eq(target:getBlendFunc().src, 770, name .. " unchanged")
end
check.fails(function() kt.ParticleSystem.setBlendFunc(kt.Node:create(), 1, 771) end, "invalid 'self'",
    "a node is no particle system")

-- Multiplexed layers; anything else is refused.
local multiplex = kt.LayerMultiplex:create(kt.Layer:create(), kt.Layer:create())
check.eq(tolua.type(multiplex), "kt.LayerMultiplex", "multiplex")
check.fails(function() kt.LayerMultiplex:create(kt.Layer:create(), kt.Node:create()) end,
    "error in tolua_kite_LayerMultiplex_create \n", "a node")
