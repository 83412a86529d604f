-- Platform questions, files, cameras, the console, kt.utils and the math globals.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

-- Files: a missing one reads empty; text stops at a zero byte.
local path = os.tmpname()
local f = io.open(path, "wb")
f:write("abc\0def")
f:close()
local files = kt.FileUtils:getInstance()
check.eq(files:getStringFromFile(path), "abc", "up to the zero byte")
check.eq(files:getStringFromFile(path .. ".missing"), "", "missing file")
os.remove(path)
check.fails(function() files:getStringFromFile({}) end,
    "kt.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n", "a table name")
check.eq(tolua.type(kt.UserDefault:getInstance()), "kt.UserDefault", "the store")

-- No finger down: an empty table.
local view = director:getOpenGLView()
check.eq(#view:getAllTouches(), 0, "no touches")
touch("began", {1, 2}, 5, 5)
check.eq(#view:getAllTouches(), 2, "two fingers")
check.eq(tolua.type(view:getAllTouches()[1]), "kt.Touch", "as touches")
touch("ended", {1, 2}, 5, 5)

-- Camera helpers.
local camera = scene:getDefaultCamera()
check.fails(function() camera:unproject(3) end, "invalid arguments in function 'lua_kite_Camera_unproject'", "a number")
check.eq(select("#", camera:unproject({width = 10, height = 10}, 5, {x = 0})), 0, "one not a table")
local p = camera:unproject({width = 320, height = 240}, {x = 160, y = 120, z = 0}, {x = 0, y = 0, z = 0})
check.eq(type(p.x), "number", "a vector back")
check.fails(function() camera:unproject() end, "kt.Camera:unproject has wrong number of arguments: 0, was expecting 3 \n")
local orbit = kt.OrbitCamera:create(1, 10, 0, 0, 90, 0, 0)
local r, zenith, azimuth = orbit:sphericalRadius(0, 0, 0)
check.eq(type(r) .. type(zenith) .. type(azimuth), "numbernumbernumber", "three numbers")

-- The console: a table without help adds the command; a number adds nothing; both return it.
local console = director:getConsole()
check.eq(console:addCommand({name = "lua-hello"}, function() end), console, "returns the console")
check.eq(console:addCommand(7, function() end), console, "a number adds nothing")
check.fails(function() console:send(1) end, "kt.Console:send has wrong number of arguments: 1, was expecting 2$")
console:wait(0)

-- kt.utils.findChildren: matches by pattern; without a node an empty table.
local parent = kt.Node:create()
for _, name in ipairs({"a1", "b", "a2"}) do
    local child = kt.Node:create()
    child:setName(name)
    parent:addChild(child)
end
local found = kt.utils:findChildren(parent, "a.*")
check.eq(#found, 2, "two matches")
check.eq(found[2]:getName(), "a2", "in order")
check.eq(#kt.utils:findChildren(nil, "a"), 0, "no node")

-- Screen capture: every request is answered once, in order; one asked for in a capture's callback
-- is made at the end of the next frame.
local captured = {}
local start = registry.functionCount()
local first, second, inner = os.tmpname() .. ".png", os.tmpname() .. ".png", os.tmpname() .. ".png"
kt.utils:captureScreen(function(ok, file)
    kt.utils:captureScreen(function(ok, file) captured[#captured + 1] = tostring(ok) .. " " .. file end, inner)
    captured[#captured + 1] = tostring(ok) .. " " .. file
end, first)
kt.utils:captureScreen(function(ok, file) captured[#captured + 1] = tostring(ok) .. " " .. file end, second)
step(1)
check.eq(table.concat(captured, ","), "true " .. first .. ",true " .. second, "the two asked for before the frame")
step(2)
check.eq(table.concat(captured, ","), "true " .. first .. ",true " .. second .. ",true " .. inner,
         "the one asked for in a callback, at the next frame")
check.eq(registry.functionCount(), start, "the functions given back")
os.remove(first)
os.remove(second)
os.remove(inner)

-- Math globals.
local m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}
local parts = mat4_decompose(m, nil, nil, {})
check.eq(parts.translation.x .. "," .. parts.translation.y .. "," .. parts.translation.z, "5,6,7", "translation")
check.eq(parts.scale, nil, "no scale")
check.eq(parts.rotation, nil, "no rotation")
local onlyRotation = mat4_decompose(m, nil, {}, nil)
check.truthy(onlyRotation.rotation and not onlyRotation.translation, "rotation only")
check.eq(select("#", mat4_decompose(m, {}, {})), 0, "an absent fourth argument does not convert")
check.eq(select("#", mat4_multiply(m, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})), 0, "15 numbers")
local product = mat4_multiply(m, m)
check.eq(product[13], 10, "translations add")
local inverse = mat4_getInversed(m)
check.eq(inverse[14], -6, "inverse translation")
local crossed = vec3_cross({x = 1}, {y = 1})
check.eq(crossed.x .. "," .. crossed.y .. "," .. crossed.z, "0,0,1", "x cross y")
local moved = mat4_transformVector(m, 1, 1, 1, 1, {x = 0, y = 0, z = 0})
check.eq(moved.x, 6, "point moved")
local v4 = mat4_transformVector(m, {x = 1, y = 0, z = 0, w = 0}, {})
check.eq(v4.x .. "," .. v4.w, "1,0", "a direction does not move")
check.eq(select("#", mat4_transformVector(m)), 0, "other counts")
