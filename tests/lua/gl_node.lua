-- kt.GLNode draw functions, the gl table's names and argument errors, and kt.DrawPrimitives'
-- argument errors.
local check = require "support.check"
local registry = require "support.registry"

local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
step(1)
local start = registry.functionCount()

-- Every entry of gl, and nothing else.
local names = {
    "getSupportedExtensions", "activeTexture", "_attachShader", "_bindAttribLocation", "_bindBuffer",
    "_bindFramebuffer", "_bindRenderbuffer", "_bindTexture", "blendColor", "blendEquation", "blendEquationSeparate",
    "blendFunc", "blendFuncSeparate", "bufferData", "bufferSubData", "checkFramebufferStatus", "clear", "clearColor",
    "clearDepthf", "clearStencil", "colorMask", "_compileShader", "compressedTexImage2D", "compressedTexSubImage2D",
    "copyTexImage2D", "copyTexSubImage2D", "_createProgram", "_createShader", "cullFace", "_deleteBuffer",
    "_deleteFramebuffer", "_deleteProgram", "_deleteRenderbuffer", "_deleteShader", "_deleteTexture", "depthFunc",
    "depthMask", "depthRangef", "detachShader", "disable", "disableVertexAttribArray", "drawArrays", "drawElements",
    "enable", "enableVertexAttribArray", "finish", "flush", "framebufferRenderbuffer", "framebufferTexture2D",
    "frontFace", "_createBuffer", "_createFramebuffer", "_createRenderbuffer", "_createTexture", "generateMipmap",
    "_getActiveAttrib", "_getActiveUniform", "_getAttachedShaders", "_getAttribLocation", "getError",
    "_getProgramInfoLog", "_getProgramParameter", "_getShaderInfoLog", "_getShaderSource", "_getShaderParameter",
    "getTexParameter", "_getUniformLocation", "_getUniform", "hint", "isBuffer", "isEnabled", "isFramebuffer",
    "isProgram", "isRenderbuffer", "isShader", "isTexture", "lineWidth", "_linkProgram", "pixelStorei",
    "polygonOffset", "readPixels", "releaseShaderCompiler", "renderbufferStorage", "sampleCoverage", "scissor",
    "_shaderSource", "stencilFunc", "stencilFuncSeparate", "stencilMask", "stencilMaskSeparate", "stencilOp",
    "stencilOpSeparate", "_texImage2D", "texParameterf", "texParameteri", "_texSubImage2D", "uniform1f", "uniform1fv",
    "uniform1i", "uniform1iv", "uniform2f", "uniform2fv", "uniform2i", "uniform2iv", "uniform3f", "uniform3fv",
    "uniform3i", "uniform3iv", "uniform4f", "uniform4fv", "uniform4i", "uniform4iv", "uniformMatrix2fv",
    "uniformMatrix3fv", "uniformMatrix4fv", "_useProgram", "_validateProgram", "vertexAttrib1f", "vertexAttrib1fv",
    "vertexAttrib2f", "vertexAttrib2fv", "vertexAttrib3f", "vertexAttrib3fv", "vertexAttrib4f", "vertexAttrib4fv",
    "vertexAttribPointer", "viewport", "glEnableVertexAttribs"}
check.eq(#names, 128, "the list")
for _, name in ipairs(names) do
    check.eq(type(gl[name]), "function", "gl." .. name)
end
local live = 0
for name, value in pairs(gl) do
    if type(value) == "function" then
        live = live + 1
    end
end
check.eq(live, 128, "functions in gl")
local primitives = {"drawPoint", "drawPoints", "drawLine", "drawRect", "drawSolidRect", "drawPoly", "drawSolidPoly",
    "drawCircle", "drawSolidCircle", "drawQuadBezier", "drawCubicBezier", "drawCatmullRom", "drawCardinalSpline",
    "drawColor4B", "drawColor4F", "setPointSize"}
for _, name in ipairs(primitives) do
    check.eq(type(kt.DrawPrimitives[name]), "function", "kt.DrawPrimitives." .. name)
end
for _, name in ipairs({"create", "setShaderProgram", "registerScriptDrawHandler", "unregisterScriptDrawHandler"}) do
    check.eq(type(kt.GLNode[name]), "function", "kt.GLNode." .. name)
end

-- Argument errors name the GL function; nothing is called.
local GL_COLOR_BUFFER_BIT = 0x4000
local errors = {
    {function() gl.clear(GL_COLOR_BUFFER_BIT, 1) end, "error in function 'glClear'%.\n     argument #2 is 'number'; '%[no object%]' expected%."},
    {function() gl.clear("all") end, "error in function 'glClear'%.\n     argument #1 is 'string'; 'number' expected%."},
    {function() gl.getError(0) end, "error in function 'glGetError'%."},
    {function() gl._createFramebuffer() end, "error in function 'glGenFramebuffers'%."},
    {function() gl._createBuffer(1) end, "error in function 'glGenBuffers'%."},
    {function() gl.getSupportedExtensions(1) end, "error in function 'glGetSupportedExtensions'%."},
    {function() gl._getUniform(1) end, "error in function 'glGetUniformfv'%."},
    {function() gl._getProgramParameter(1, "x") end, "error in function 'glGetProgramiv'%."},
    {function() gl.getTexParameter(1) end, "error in function 'glGetTexParameterfv'%."},
    {function() gl.uniformMatrix4fv(0, 0, 16, {}) end, "error in function 'glUniformMatrix4fv'%.\n     argument #2 is 'number'; 'boolean' expected"},
    {function() gl.uniformMatrix2fv(0, false, 4, {}) end, "error in function 'glUniformMatrix2fv'%.\n     argument #2 is 'boolean'"},
    {function() gl.vertexAttribPointer(0, 2, 0x1406, false, 0) end, "error in function 'glVertexAttribPointer'%."},
    {function() gl.drawElements(4, 3, 0x1403, 3, nil) end, "error in function 'glDrawElements'%."},
    {function() gl._shaderSource(1, {}) end, "error in function 'glShaderSource'%."},
    {function() gl.glEnableVertexAttribs() end, "error in function 'glEnableVertexAttribs'%."},
    {function() kt.DrawPrimitives.drawPoly({{x = 0, y = 0}}, 1, 1) end, "error in function 'ktDrawPoly'%."},
    {function() kt.DrawPrimitives.drawPoly({{x = 0, y = 0}, 7}, 2, true) end, "error in function 'ktDrawPoly'%.\n     element #2 of argument #1 is 'number'"},
    {function() kt.DrawPrimitives.drawPoints({{x = 0, y = 0}}, 2) end, "error in function 'drawPoints'%.\n     element #2 of argument #1 is 'nil'"},
    {function() kt.DrawPrimitives.drawPoints({}, 1e12) end, "error in function 'drawPoints'%."},
    {function() kt.DrawPrimitives.drawSolidPoly({{}}, 1, "red") end, "error in function 'drawSolidPoly'%."},
    {function() kt.DrawPrimitives.drawCircle({}, 1, 0, 8, false, 1, 1, 1) end, "error in function 'drawCircle'%."},
    {function() kt.DrawPrimitives.drawCircle({}, 1, 0, 8, false, nil, 1) end, "error in function 'drawCircle'%."},
    {function() kt.DrawPrimitives.drawSolidCircle({}, 1, 0) end, "error in function 'drawSolidCircle'%."},
    {function() kt.DrawPrimitives.drawColor4B(1, 2, 3) end, "error in function 'drawColor4B'%."},
    {function() kt.DrawPrimitives.setPointSize() end, "error in function 'setPointSize'%."},
    {function() kt.GLNode:create(1) end, "error in function 'create'%."},
    {function() kt.GLNode.create(kt.Node) end, "error in function 'create'%."},
}
for i, case in ipairs(errors) do
    check.fails(case[1], case[2], "error case " .. i)
end
-- A count of 0 draws nothing and reads nothing.
kt.DrawPrimitives.drawPoints({}, 0)
kt.DrawPrimitives.drawPoly({}, 0, false)
-- A second element that is no point: the curve draws nothing and raises nothing.
kt.DrawPrimitives.drawCatmullRom({{x = 0, y = 0}, 5}, 4)
kt.DrawPrimitives.drawCardinalSpline({}, 0.5, 4)

-- Sizes from script counts: a rectangle too large to hold gives an empty array; a count of 0 too.
check.eq(#gl.readPixels(0, 0, 100000, 100000, 0x1908, 0x1401, 16), 0, "huge rectangle")
check.eq(#gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, 0), 0, "size 0")
check.eq(#gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, 1e12), 0, "huge size")
local one = gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, 4)
check.eq(#one, 4, "one pixel")
check.eq(#gl._texSubImage2D(0x0DE1, 0, 0, 0, 100000, 100000, 0x1908, 0x1401, 4), 0, "huge upload")
local extensions = gl.getSupportedExtensions()
check.truthy(#extensions > 1, "extensions")
for _, name in ipairs(extensions) do
    check.truthy(name:find("^GL_") ~= nil, "extension name " .. name)
end

-- The draw function gets the node's transform (translation at 13 and 14) and the flags.
local node = kt.GLNode:create()
check.eq(tolua.type(node), "kt.GLNode", "the class")
node:setPosition(10, 20)
scene:addChild(node)
local calls, transform, flags, argumentCount = 0, nil, nil, nil
node:registerScriptDrawHandler(function() calls = calls + 100 end)
node:registerScriptDrawHandler(function(...)
    calls = calls + 1
    argumentCount = select("#", ...)
    transform, flags = ...
end)
check.eq(registry.functionCount(), start + 1, "the first function is given back")
step(1)
check.eq(calls, 1, "only the second function runs")
check.eq(argumentCount, 2, "two arguments")
check.eq(#transform, 16, "sixteen numbers")
check.near(transform[13], 10, "x")
check.near(transform[14], 20, "y")
check.near(transform[15], 0, "z")
check.eq(type(flags), "number", "flags")
check.eq(flags, math.floor(flags), "integer flags")
node:unregisterScriptDrawHandler()
check.eq(registry.functionCount(), start, "unregister gives it back")
step(1)
check.eq(calls, 1, "nothing after unregister")

-- A node that is not visited calls nothing.
node:registerScriptDrawHandler(function() calls = calls + 1 end)
node:setVisible(false)
step(1)
check.eq(calls, 1, "hidden")
node:setVisible(true)
step(1)
check.eq(calls, 2, "shown")

-- A draw function may remove its own node and another one queued after it in the same frame.
local other = kt.GLNode:create()
other:setLocalZOrder(5)
scene:addChild(other)
local otherCalls = 0
other:registerScriptDrawHandler(function() otherCalls = otherCalls + 1 end)
-- A frame first, so that only the scene holds the two nodes.
step(1)
check.eq(calls, 3, "drawn")
check.eq(otherCalls, 1, "drawn too")
node:registerScriptDrawHandler(function()
    calls = calls + 1
    node:removeFromParent()
    other:removeFromParent()
end)
step(1)
check.eq(calls, 4, "ran once")
check.eq(otherCalls, 2, "the other node was queued and still ran")
step(2)
check.eq(calls, 4, "removed")
check.eq(otherCalls, 2, "removed too")
-- Their functions went with them.
check.eq(registry.functionCount(), start, "nodes gone, functions gone")

-- setShaderProgram: the node's program; an emptied object is an invalid self.
local shaded = kt.GLNode:create()
local program = kt.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor")
shaded:setShaderProgram(program)
check.eq(shaded:getGLProgram(), program, "program set")
check.fails(function() shaded:setShaderProgram(program, 1) end, "error in function 'setShaderProgram'%.", "extra")
check.fails(function() shaded:setShaderProgram(kt.Node:create()) end, "error in function 'setShaderProgram'%.",
    "not a program")
check.fails(function() kt.GLNode.setShaderProgram(nil, program) end, "invalid 'self' in function 'setShaderProgram'",
    "nil self")
check.fails(function() kt.GLNode.registerScriptDrawHandler(nil, print) end,
    "invalid 'self' in function 'registerScriptDrawHandler'", "nil self keeps nothing")
check.fails(function() shaded:registerScriptDrawHandler("draw") end,
    "error in function 'registerScriptDrawHandler'%.", "not a function")
check.fails(function() shaded:unregisterScriptDrawHandler(1) end,
    "error in function 'unregisterScriptDrawHandler'%.", "extra")
check.eq(registry.functionCount(), start, "no failed call kept a function")
