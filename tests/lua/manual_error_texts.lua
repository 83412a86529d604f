-- Every count and argument error of the hand-written engine bindings, with its exact text (the
-- position Lua adds in front left out); and a call that fails changes nothing a script can see.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)

local f = function() end
local node = kt.Node:create()
node:setPosition(3, 4)
local layer = kt.Layer:create()
local menu = kt.Menu:create(kt.MenuItemFont:create("a"), kt.MenuItemFont:create("b"))
menu:alignItemsVertically()
scene:addChild(node)
scene:addChild(layer)
scene:addChild(menu)
local scheduler = director:getScheduler()
local keyboard = kt.EventListenerKeyboard:create()
local draw = kt.DrawNode:create()
local program = kt.GLProgram:create("none.vsh", "none.fsh")
local state = kt.GLProgramState:create(program)
local texture = kt.Texture2D:new()
local cache = director:getTextureCache()
local camera = kt.Camera:getDefaultCamera() or kt.Camera:create()
local console = director:getConsole()
local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local map = kt.TMXTiledMap:create(here .. "../fixtures/tilemaps/level.tmx")
local ground = map:getLayer("ground")
local sprite = kt.Sprite:create()
local batch = kt.SpriteBatchNode:createWithTexture(texture)
local tri = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 1, y = 1}}
local red = {r = 1, g = 0, b = 0, a = 1}
for _, object in ipairs({keyboard, draw, program, state, texture, sprite, batch, map}) do
    object:retain()
end

-- What a failed call must leave as it was.
local function snapshot()
    local parts = {registry.functionCount()}
    local x, y = node:getPosition()
    local size = node:getContentSize()
    local anchor = node:getAnchorPoint()
    parts[#parts + 1] = table.concat({x, y, size.width, size.height, anchor.x, anchor.y, node:getRotation()}, ",")
    parts[#parts + 1] = tostring((layer:isTouchEnabled())) .. tostring((layer:getTouchMode()))
    for _, child in ipairs(menu:getChildren()) do
        parts[#parts + 1] = child:getPositionX() .. "," .. child:getPositionY()
    end
    parts[#parts + 1] = menu:getChildrenCount()
    parts[#parts + 1] = tostring(ground:getTileGIDAt({x = 0, y = 0})) .. "," .. tostring(ground:getTileGIDAt({x = 9, y = 9}))
    parts[#parts + 1] = sprite:getBlendFunc().src .. "," .. sprite:getBlendFunc().dst
    parts[#parts + 1] = scene:getChildrenCount()
    return table.concat(parts, " ")
end

local A = "%s has wrong number of arguments: %d, was expecting %d\n"
local B = "%s has wrong number of arguments: %d, was expecting %d \n"
local C = "%s has wrong number of arguments: %d, was expecting %d"
local function text(form, name, count, expected)
    return string.format(form, name, count, expected)
end

local cases = {
    -- nodes and the scheduler
    {function() node:registerScriptHandler() end, text(A, "kt.Node:registerScriptHandler", 0, 1)},
    {function() node:unregisterScriptHandler(f) end, text(A, "kt.Node:unregisterScriptHandler", 1, 0)},
    {function() node:scheduleUpdateWithPriorityLua(f) end, text(A, "kt.Node:scheduleUpdateWithPriorityLua", 1, 2)},
    {function() node:unscheduleUpdate(1) end, text(A, "kt.Node:unscheduleUpdate", 1, 0)},
    {function() node:getPosition(1, 2, 3) end,
        "kt.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n"},
    {function() node:setContentSize() end, text(B, "kt.Node:setContentSize", 0, 1)},
    {function() node:setContentSize(1, 2, 3) end, text(B, "kt.Node:setContentSize", 3, 1)},
    {function() node:setAnchorPoint() end, text(B, "kt.Node:setAnchorPoint", 0, 1)},
    {function() node:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 0}) end,
        text(B, "kt.Node:setAdditionalTransform", 1, 1)},
    {function() node:setRotationQuat(5) end, text(B, "kt.Node:setRotationQuat", 1, 1)},
    {function() node:enumerateChildren("x") end, text(B, "enumerateChildren", 1, 2)},
    {function() scheduler:scheduleScriptFunc(f, 1) end, text(A, "kt.Scheduler:scheduleScriptFunc", 2, 3)},
    {function() scheduler:unscheduleScriptEntry() end, text(A, "kt.Scheduler:unscheduleScriptEntry", 0, 1)},
    -- layer switches
    {function() layer:registerScriptTouchHandler() end, text(A, "kt.Layer:registerScriptTouchHandler", 0, 1)},
    {function() layer:registerScriptTouchHandler(f, true, 1, true, 5) end,
        text(A, "kt.Layer:registerScriptTouchHandler", 5, 1)},
    {function() layer:registerScriptKeypadHandler() end, text(A, "kt.Layer:registerScriptKeypadHandler", 0, 1)},
    {function() layer:setTouchEnabled() end, text(A, "kt.Layer:setTouchEnabled", 0, 1)},
    {function() layer:setTouchMode(0, 1) end, text(A, "kt.Layer:setTouchMode", 2, 1)},
    {function() layer:isTouchEnabled(1) end, text(A, "kt.Layer:isTouchEnabled", 1, 0)},
    {function() layer:setAccelerometerInterval() end, text(A, "kt.Layer:setAccelerometerInterval", 0, 1)},
    -- listeners
    {function() kt.EventListenerKeyboard:create(1) end, text(A, "kt.EventListenerKeyboard:create", 1, 0)},
    {function() keyboard:registerScriptHandler(f) end, text(A, "kt.EventListenerKeyboard:registerScriptHandler", 1, 2)},
    {function() keyboard:clone(1) end, text(A, "kt.EventListenerKeyboard:clone", 1, 0)},
    {function() kt.EventListenerTouchOneByOne:create(1) end, text(A, "kt.EventListenerTouchOneByOne:create", 1, 0)},
    {function() kt.EventListenerCustom:create("x") end, text(A, "kt.EventListenerCustom:create", 1, 2)},
    {function() kt.EventListenerAcceleration:create() end, text(A, "kt.EventListenerAcceleration:create", 0, 1)},
    -- actions
    {function() kt.Sequence:create() end, text(A, "kt.Sequence:create", 0, 1)},
    {function() kt.Spawn:create() end, text(A, "kt.Spawn:create", 0, 1)},
    {function() kt.CallFunc:create() end, text(A, "kt.CallFunc:create", 0, 1)},
    {function() kt.CallFunc:create(f, {}, 3) end, text(A, "kt.CallFunc:create", 3, 1)},
    {function() kt.CardinalSplineBy:create(1, tri) end, text(A, "kt.CardinalSplineBy:create", 2, 3)},
    {function() kt.CatmullRomBy:create(1) end, text(A, "kt.CatmullRomBy:create", 1, 2)},
    {function() kt.CatmullRomTo:create(2, {}) end, text(A, "kt.CatmullRomTo:create", 2, 2)},
    {function() kt.BezierTo:create(1, tri, 2) end, text(A, "kt.BezierTo:create", 3, 2)},
    {function() kt.OrbitCamera:create(1, 1, 1, 0, 90, 0, 0):reverse(1) end, text(B, "kt.ActionCamera:reverse", 1, 0)},
    {function() kt.Waves3D:create(1, {width = 2, height = 2}, 1, 1):reverse(1) end, text(B, "kt.GridAction:reverse", 1, 0)},
    {function() kt.LayerMultiplex:create() end, text(A, "kt.LayerMultiplex:create", 0, 1)},
    {function() kt.LayerMultiplex:create(layer, 5, node) end, "error in tolua_kite_LayerMultiplex_create \n"},
    -- menus
    {function() menu:getChildren()[1]:registerScriptTapHandler() end, text(A, "kt.MenuItem:registerScriptTapHandler", 0, 1)},
    {function() kt.MenuItemImage:create("a") end, text(A, "kt.MenuItemImage:create", 1, 0)},
    {function() kt.MenuItemSprite:create(node) end, text(A, "kt.MenuItemSprite:create", 1, 3)},
    {function() kt.MenuItemToggle:create() end, text(A, "kt.MenuItemToggle:create", 0, 1)},
    {function() kt.Menu.create() end, "create wrong number of arguments: -1, was expecting 0\n"},
    {function() menu:alignItemsInRows() end,
        "'alignItemsInRows' has wrong number of arguments in tolua_kite_Menu_alignItemsInRows: 0, was expecting 1\n"},
    {function() menu:alignItemsInColumns() end,
        "'alignItemsInColumns' has wrong number of arguments in tolua_kite_Menu_alignItemsInColumns: 0, was expecting 1\n"},
    -- drawing
    {function() draw:drawPolygon(tri, 3, red, 1) end, text(A, "kt.DrawNode:drawPolygon", 4, 5)},
    {function() draw:drawSolidPoly(tri, 0, red) end,
        "kt.DrawNode:drawSolidPoly: argument 2 (count) must be a number of points of at least 1"},
    {function() draw:drawPoly(tri, 3, true) end, text(B, "kt.DrawNode:drawPoly", 3, 4)},
    {function() draw:drawCardinalSpline(tri, 1, 1) end, text(B, "kt.DrawNode:drawCardinalSpline", 3, 4)},
    {function() draw:drawCatmullRom(tri) end, text(B, "kt.DrawNode:drawCatmullRom", 1, 3)},
    {function() draw:drawPoints(tri) end, text(B, "kt.DrawNode:drawPoints", 1, 3)},
    -- shaders, textures, labels, tile maps
    {function() kt.GLProgram:create("a") end, "kt.GLProgram:create wrong number of arguments: 1, was expecting 2\n"},
    {function() program:getProgram(1) end, text(A, "kt.GLProgram:getProgram", 1, 0)},
    {function() program:setUniformLocationF32(0) end,
        " kt.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n"},
    {function() program:getUniform() end, text(B, "kt.GLProgram:getUniform:getUniform", 0, 1)},
    {function() program:getVertexAttrib() end, text(B, "kt.GLProgram:getVertexAttrib", 0, 1)},
    {function() program:setUniformLocationWithMatrix3fv(0, {}) end,
        text(B, "kt.GLProgram:setUniformLocationWithMatrix3fv", 2, 3)},
    {function() program:setUniformLocationWith2iv("here", {}, 1) end,
        "Parse params error in the lua_kite_GLProgram_setUniformLocationWith2iv"},
    {function() program:setUniformLocationWithMatrix2fv(0, {}, 4294967295) end,
        "Allocate matrixArry in the lua_kite_GLProgram_setUniformLocationWithMatrix2fv failed!"},
    {function() program:setUniformLocationWith3iv(0, {}, 4294967295) end,
        "Allocate intArray in the lua_kite_GLProgram_setUniformLocationWith3iv failed!"},
    {function() state:setVertexAttribPointer("a", 2, 5126, false) end,
        text(B, "kt.GLProgramState:setVertexAttribPointer", 4, 6)},
    {function() state:setVertexAttribPointer("a", 2, 5126, false, 0, {1, 2, 3}, 2) end,
        "table size is  3,but input size is 2 \n"},
    {function() texture:setTexParameters(1, 2, 3) end,
        "'setTexParameters' function of Texture2D wrong number of arguments: 3, was expecting 4\n"},
    {function() cache:addImageAsync("x") end,
        "kt.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n"},
    {function() batch:getDescendants(1) end, text(B, "kt.SpriteBatchNode:getDescendants", 1, 0)},
    {function() kt.Label:createWithTTF("x") end, text(A, "kt.Label:createWithTTF", 1, 2) .. " "},
    {function() ground:getTileGIDAt() end, text(B, "kt.TMXLayer:getTileGIDAt", 0, 1)},
    {function() ground:setTiles({}) end, "Table's len equal 0"},
    {function() ground:setTiles() end, text(B, "kt.TMXLayer:setTiles", 0, 1)},
    {function() map:getPropertiesForGID() end, text(B, "kt.TMXTiledMap:getPropertiesForGID", 0, 1)},
    -- platform, console, camera
    {function() kt.FileUtils:getInstance():getStringFromFile() end, text(A, "kt.FileUtils:getStringFromFile", 0, 1)},
    {function() kt.FileUtils:getInstance():getStringFromFile({}) end, text(A, "kt.FileUtils:getStringFromFile", 1, 1)},
    {function() kt.UserDefault:getInstance(1) end, text(A, "kt.UserDefault:getInstance", 1, 0)},
    {function() kt.Application:isIOS64bit(1) end, text(B, "kt.Application:isIOS64bit", 1, 0)},
    {function() kt.Application:is64BitIOSDevice(1) end, text(B, "kt.Application:is64BitIOSDevice", 1, 0)},
    {function() director:getOpenGLView():getAllTouches(1) end, text(B, "kt.GLView:getAllTouches", 1, 0)},
    {function() camera:unproject() end, text(B, "kt.Camera:unproject", 0, 3)},
    {function() camera:unproject(3) end, "invalid arguments in function 'lua_kite_Camera_unproject'"},
    {function() kt.OrbitCamera:create(1, 1, 1, 0, 90, 0, 0):sphericalRadius() end, text(B, "kt.OrbitCamera:sphericalRadius", 0, 3)},
    {function() console:wait() end, text(C, "kt.Console:wait", 0, 1)},
    {function() console:send(1) end, text(C, "kt.Console:send", 1, 2)},
    {function() console:addCommand({name = "x"}) end, text(C, "kt.Console:addCommand", 1, 2)},
    -- a self that is no object of the class
    {function() kt.Node.registerScriptHandler(nil, f) end, "invalid 'self' in function 'tolua_kite_Node_registerScriptHandler'"},
    {function() kt.Layer.setTouchEnabled(node, true) end, "invalid 'self' in function 'lua_kite_Layer_setTouchEnabled'"},
    {function() kt.Sprite.setBlendFunc(node, 1, 771) end, "invalid 'self' in function 'setBlendFunc'"},
}

local before = snapshot()
for i, case in ipairs(cases) do
    local got = check.errorText(case[1])
    if got ~= case[2] then
        error(string.format("case %d: expected %q, got %q", i, case[2], tostring(got)))
    end
    local after = snapshot()
    if after ~= before then
        error(string.format("case %d changed state: %s -> %s", i, before, after))
    end
end

for _, object in ipairs({keyboard, draw, program, state, texture, sprite, batch, map}) do
    object:release()
end
