#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"

#include <GLES2/gl2.h>

#include <fstream>
#include <string>
#include <vector>

#include "lua.hpp"

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

using namespace kite;

namespace {

// Scripts drawing through kt.GLNode, gl and kt.DrawPrimitives on a real context, the results read
// back from GL.
class GlLuaGlTableTest : public test::HeadlessDirectorFixture
{
protected:
    GlLuaGlTableTest() : HeadlessDirectorFixture("lua-gl", 64, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->luaState();
        run("scene = kt.Scene:create() kt.Director:getInstance():runWithScene(scene)");
        director->setClearColor(Color4F(0, 0, 0, 1));
        director->mainLoop();
    }

    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    std::string error(const std::string& code) { return test::luaErrorOf(L, code); }
    double number(const std::string& expression) { return test::luaNumber(L, expression); }
    // A GLNode in the scene drawing with the body, run for one frame.
    void drawFrame(const std::string& body)
    {
        run("local node = kt.GLNode:create() scene:addChild(node) "
            "node:registerScriptDrawHandler(function(transform, flags) " +
            body + " end) drawn = node");
        director->mainLoop();
        run("drawn:removeFromParent() drawn = nil");
    }
    static std::string rgba(const std::vector<unsigned char>& p)
    {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(GlLuaGlTableTest, GLNodeClearsAScissoredRectangle)
{
    drawFrame("gl.enable(0x0C11) gl.scissor(8, 8, 16, 16) gl.clearColor(1, 0, 0, 1) gl.clear(0x4000) "
              "gl.disable(0x0C11)");
    EXPECT_EQ(rgba(pixelFromBottom(8, 8)), "255,0,0,255");
    EXPECT_EQ(rgba(pixelFromBottom(23, 23)), "255,0,0,255");
    EXPECT_EQ(rgba(pixelFromBottom(7, 8)), "0,0,0,255");
    EXPECT_EQ(rgba(pixelFromBottom(24, 23)), "0,0,0,255");
    EXPECT_EQ(rgba(pixelFromBottom(40, 40)), "0,0,0,255");
    // The script reads the same pixels itself; values beyond the rectangle's bytes are zero.
    drawFrame("gl.enable(0x0C11) gl.scissor(8, 8, 16, 16) gl.clearColor(1, 0, 0, 1) gl.clear(0x4000) "
              "gl.disable(0x0C11) pixels = gl.readPixels(8, 8, 1, 1, 0x1908, 0x1401, 6)");
    run("assert(#pixels == 6) assert(pixels[1] == 255 and pixels[2] == 0 and pixels[4] == 255, "
        "table.concat(pixels, ',')) assert(pixels[5] == 0 and pixels[6] == 0)");
    // Fewer bytes asked for than GL writes: GL writes into room of its own, the script gets its four.
    run("local p = gl.readPixels(8, 8, 2, 2, 0x1908, 0x1401, 4) assert(#p == 4 and p[1] == 255 and p[2] == 0)");
}

TEST_F(GlLuaGlTableTest, DrawPrimitivesDrawWhereTheyAreAsked)
{
    drawFrame("local P = kt.DrawPrimitives "
              "P.drawSolidRect({x = 2, y = 2}, {x = 20, y = 20}, {r = 0, g = 1, b = 0, a = 1}) "
              // 256 wraps to 0: blue.
              "P.drawColor4B(256, 0, 255, 255) "
              // Scale x 2, scale y the default 1.
              "P.drawSolidCircle({x = 40, y = 40}, 8, 0, 32, 2) "
              "P.drawColor4F(1, 1, 0, 1) P.setPointSize(5) "
              // Only the first of the two points, and a point without y at y 0.
              "P.drawPoints({{x = 40, y = 10}, {x = 56, y = 10}}, 1) "
              "P.drawPoints({{x = 30}}, 1) "
              "P.drawColor4F(1, 0, 1, 1) "
              "P.drawSolidPoly({{x = 2, y = 30}, {x = 12, y = 30}, {x = 12, y = 40}, {x = 2, y = 40}}, 4, "
              "{r = 1, g = 1, b = 1, a = 1}) "
              // A list with a number in it draws nothing.
              "P.drawCatmullRom({{x = 0, y = 60}, 5, {x = 60, y = 60}}, 16)");
    EXPECT_EQ(rgba(pixelFromBottom(10, 10)), "0,255,0,255") << "solid rectangle";
    EXPECT_EQ(rgba(pixelFromBottom(21, 21)), "0,0,0,255") << "outside the rectangle";
    EXPECT_EQ(rgba(pixelFromBottom(40, 40)), "0,0,255,255") << "circle centre";
    EXPECT_EQ(rgba(pixelFromBottom(53, 40)), "0,0,255,255") << "stretched along x";
    EXPECT_EQ(rgba(pixelFromBottom(40, 52)), "0,0,0,255") << "not along y";
    EXPECT_EQ(rgba(pixelFromBottom(40, 10)), "255,255,0,255") << "the counted point";
    EXPECT_EQ(rgba(pixelFromBottom(56, 10)), "0,0,0,255") << "the point past the count";
    EXPECT_EQ(rgba(pixelFromBottom(30, 0)), "255,255,0,255") << "missing y reads 0";
    EXPECT_EQ(rgba(pixelFromBottom(7, 35)), "255,255,255,255") << "solid polygon in its own colour";
    EXPECT_EQ(rgba(pixelFromBottom(30, 60)), "0,0,0,255") << "no curve";
}

TEST_F(GlLuaGlTableTest, ADrawFunctionThatFailsIsReportedAndTheFrameGoesOn)
{
    run("failing = kt.GLNode:create() scene:addChild(failing) "
        "failing:registerScriptDrawHandler(function() error('draw failed') end) "
        "after = kt.GLNode:create() after:setLocalZOrder(1) scene:addChild(after) "
        "after:registerScriptDrawHandler(function() gl.clearColor(0, 0, 1, 1) gl.clear(0x4000) end)");
    LuaStack* stack = engine->getLuaStack();
    const unsigned int before = stack->getErrorCount();
    director->mainLoop();
    EXPECT_EQ(stack->getErrorCount(), before + 1);
    EXPECT_NE(stack->getLastError().find("draw failed"), std::string::npos) << stack->getLastError();
    EXPECT_EQ(rgba(pixelFromBottom(5, 5)), "0,0,255,255");
}

const char kVertexShader[] = "attribute vec4 a_position;\n"
                             "uniform ivec2 u_pair[2];\n"
                             "uniform mat4 u_m;\n"
                             "uniform vec3 u_v;\n"
                             "void main() {\n"
                             "    gl_Position = u_m * a_position + vec4(u_v, float(u_pair[0].x + u_pair[1].y));\n"
                             "}\n";
const char kFragmentShader[] = "uniform sampler2D u_tex;\n"
                               "void main() { gl_FragColor = texture2D(u_tex, vec2(0.5)); }\n";

TEST_F(GlLuaGlTableTest, GetUniformReadsWhatTheSettersWrote)
{
    test::TempFolder folder;
    std::ofstream(folder.path() + "/v.vsh") << kVertexShader;
    std::ofstream(folder.path() + "/f.fsh") << kFragmentShader;
    run("program = kt.GLProgram:create('" + folder.path() + "/v.vsh', '" + folder.path() +
        "/f.fsh') program:retain() program:link() program:use() name = program:getProgram() "
        "m = gl._getUniformLocation(name, 'u_m') v = gl._getUniformLocation(name, 'u_v') "
        "pair1 = gl._getUniformLocation(name, 'u_pair[1]') tex = gl._getUniformLocation(name, 'u_tex')");
    // The array setter's sixteen values come back through gl.
    run("program:setUniformLocationWithMatrix4fv(m, {1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16}, 1) "
        "local values = gl._getUniform(name, m) assert(#values == 16, #values) "
        "for i = 1, 16 do assert(values[i] == i, table.concat(values, ',')) end");
    run("gl.uniform3fv(v, 1, 3, {0.5, 1.5, 2.5}) local values = gl._getUniform(name, v) "
        "assert(#values == 3 and values[3] == 2.5, table.concat(values, ','))");
    // An integer vector gives its first component only; an array element is found by its location.
    run("gl.uniform2iv(pair1, 1, 2, {7, 9}) local values = gl._getUniform(name, pair1) "
        "assert(#values == 1 and values[1] == 7, table.concat(values, ','))");
    // A uniform vector call given fewer values than count x N pads with zeros.
    run("gl.uniform2iv(pair1, 1, 1, {4}) local raw = gl._getUniform(name, pair1) assert(raw[1] == 4)");
    GLint pair[2] = {-1, -1};
    glGetUniformiv(static_cast<GLuint>(number("name")), static_cast<GLint>(number("pair1")), pair);
    EXPECT_EQ(pair[0], 4);
    EXPECT_EQ(pair[1], 0);
    // Samplers, and locations of no uniform, are refused.
    for (const char* location : {"tex", "999"}) {
        const std::string text = error(std::string("gl._getUniform(name, ") + location + ")");
        EXPECT_NE(text.find("error in function 'glGetUniformfv'.\n     argument #2 is 'number'"), std::string::npos)
            << text;
    }
    // Matrices take 4, 9 or 16 floats: fewer given are zeros.
    run("gl.uniformMatrix4fv(m, false, 2, {3, 4}) local values = gl._getUniform(name, m) "
        "assert(values[1] == 3 and values[2] == 4 and values[3] == 0 and values[16] == 0)");
    run("program:release()");
}

TEST_F(GlLuaGlTableTest, TexturesAndFramebuffersRoundTrip)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    run("tex = gl._createTexture() gl._bindTexture(0x0DE1, tex) "
        "gl._texImage2D(0x0DE1, 0, 0x1908, 2, 2, 0, 0x1908, 0x1401, 16, "
        "{1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16}) "
        "fb = gl._createFramebuffer(0) gl._bindFramebuffer(0x8D40, fb) "
        "gl.framebufferTexture2D(0x8D40, 0x8CE0, 0x0DE1, tex, 0) "
        "assert(gl.checkFramebufferStatus(0x8D40) == 0x8CD5) assert(gl.isTexture(tex) and gl.isFramebuffer(fb))");
    run("local p = gl.readPixels(0, 0, 2, 2, 0x1908, 0x1401, 16) assert(#p == 16) "
        "for i = 1, 16 do assert(p[i] == i, table.concat(p, ',')) end");
    // Fewer bytes than the rectangle needs: the rest are zero, never memory past the script's data.
    run("gl._texImage2D(0x0DE1, 0, 0x1908, 2, 2, 0, 0x1908, 0x1401, 4, {200, 201, 202, 203}) "
        "local p = gl.readPixels(0, 0, 2, 2, 0x1908, 0x1401, 16) assert(p[1] == 200 and p[4] == 203) "
        "for i = 5, 16 do assert(p[i] == 0, table.concat(p, ',')) end");
    run("gl._texImage2D(0x0DE1, 0, 0x1908, 2, 2, 0, 0x1908, 0x1401, 16, {9,9,9,9, 9,9,9,9, 9,9,9,9, 9,9,9,9})");
    // A 2 x 2 upload given 4 bytes: zeros for the whole rectangle.
    run("local zeros = gl._texSubImage2D(0x0DE1, 0, 0, 0, 2, 2, 0x1908, 0x1401, 4) assert(#zeros == 4) "
        "local p = gl.readPixels(0, 0, 2, 2, 0x1908, 0x1401, 16) "
        "for i = 1, 16 do assert(p[i] == 0, table.concat(p, ',')) end");
    // Rows a script spaces apart with the row length: GL reads and writes the whole extent, and what
    // lies past the script's data is zero.
    run("gl.pixelStorei(0x0CF2, 4) "
        "gl._texImage2D(0x0DE1, 0, 0x1908, 2, 2, 0, 0x1908, 0x1401, 8, {1, 2, 3, 4, 5, 6, 7, 8}) "
        "gl.pixelStorei(0x0CF2, 0) "
        "gl.pixelStorei(0x0D02, 64) local p = gl.readPixels(0, 0, 2, 2, 0x1908, 0x1401, 16) gl.pixelStorei(0x0D02, 0) "
        "for i = 1, 8 do assert(p[i] == i, table.concat(p, ',')) end "
        "for i = 9, 16 do assert(p[i] == 0, table.concat(p, ',')) end "
        "p = gl.readPixels(0, 0, 2, 2, 0x1908, 0x1401, 16) "
        "for i = 9, 16 do assert(p[i] == 0, table.concat(p, ',')) end");
    // A compressed upload reads imageSize bytes even when the script gives fewer.
    run("local etc1 = false for _, name in ipairs(gl.getSupportedExtensions()) do "
        "etc1 = etc1 or name == 'GL_OES_compressed_ETC1_RGB8_texture' end "
        "if etc1 then gl.compressedTexImage2D(0x0DE1, 0, 0x8D64, 4, 4, 0, 8, 1, {0}) "
        "assert(gl.getError() == 0) end");
    run("assert(gl.getTexParameter(0x0DE1, 0x2801) == 0x2702)"); // the default minifying filter
    run("gl.texParameteri(0x0DE1, 0x2801, 0x2600) assert(gl.getTexParameter(0x0DE1, 0x2801) == 0x2600)");
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    run("gl._deleteFramebuffer(fb) gl._deleteTexture(tex) assert(not gl.isTexture(tex)) assert(gl.getError() == 0)");
    GL::invalidateStateCache();
}

const char kFlatVertex[] = "attribute vec2 a_pos; void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }";
const char kFlatFragment[] = "precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }";

TEST_F(GlLuaGlTableTest, ScriptProgramsAndBuffersDraw)
{
    // A program made, linked and used from the script alone.
    run(std::string("local function shader(kind, source) local s = gl._createShader(kind) gl._shaderSource(s, source) "
                    "gl._compileShader(s) assert(gl._getShaderParameter(s, 0x8B81) == 1, gl._getShaderInfoLog(s)) "
                    "return s end "
                    "vs = shader(0x8B31, '") +
        kFlatVertex + "') fs = shader(0x8B30, '" + kFlatFragment +
        "') "
        "assert(gl._getShaderSource(vs):find('a_pos')) "
        "p = gl._createProgram() gl._attachShader(p, vs) gl._attachShader(p, fs) gl._bindAttribLocation(p, 0, 'a_pos') "
        "gl._linkProgram(p) assert(gl._getProgramParameter(p, 0x8B82) == 1, gl._getProgramInfoLog(p)) "
        "assert(#gl._getAttachedShaders(p) == 2) "
        "local size, kind, attribute = gl._getActiveAttrib(p, 0) assert(size == 1 and kind == 0x8B50 and "
        "attribute == 'a_pos') assert(gl._getAttribLocation(p, 'a_pos') == 0) "
        "gl._useProgram(p) gl.uniform4f(gl._getUniformLocation(p, 'u_color'), 1, 0, 0, 1) "
        // The lower-left triangle, its second corner first folded onto the first.
        "buffer = gl._createBuffer() gl._bindBuffer(0x8892, buffer) "
        "gl.bufferData(0x8892, 6, {-1, -1, -1, -1, -1, 1}, 0x88E4) "
        "gl.enableVertexAttribArray(0) gl.vertexAttribPointer(0, 2, 0x1406, false, 0, 0) "
        "gl.disable(0x0C11) gl.clearColor(0, 0, 0, 1)");
    const auto drawn = [this](const std::string& draw) {
        run("gl.clear(0x4000) " + draw);
        return rgba(pixelFromBottom(8, 8));
    };
    EXPECT_EQ(drawn("gl.drawArrays(4, 0, 3)"), "0,0,0,255") << "folded";
    // A vector attribute given one value: the other three are zero.
    run("gl.vertexAttrib4fv(1, 1, {0.5})");
    GLfloat current[4] = {-1, -1, -1, -1};
    glGetVertexAttribfv(1, GL_CURRENT_VERTEX_ATTRIB, current);
    EXPECT_FLOAT_EQ(current[0], 0.5f);
    EXPECT_FLOAT_EQ(current[1], 0.0f);
    EXPECT_FLOAT_EQ(current[3], 0.0f);
    // Offset 2 counts floats: 4 bytes at byte 8, the second corner's x.
    run("gl.bufferSubData(0x8892, 2, 1, {1})");
    EXPECT_EQ(drawn("gl.drawArrays(4, 0, 3)"), "255,0,0,255") << "unfolded";
    EXPECT_EQ(drawn("gl.drawElements(4, 3, 0x1403, 3, {0, 1, 2})"), "255,0,0,255") << "short indices";
    EXPECT_EQ(drawn("gl.drawElements(4, 3, 0x1401, 3, {0, 1, 2})"), "255,0,0,255") << "byte indices";
    EXPECT_EQ(drawn("gl.drawElements(4, 3, 0x1406, 3, {0, 1, 2})"), "0,0,0,255") << "an unknown type";
    // Fewer indices than count: the rest are index 0, a folded triangle.
    EXPECT_EQ(drawn("gl.drawElements(4, 3, 0x1403, 1, {1})"), "0,0,0,255") << "padded";
    // Size 0: indices from the bound element buffer (its floats' bytes are the shorts 0, 1, 2, 0).
    run("elements = gl._createBuffer() gl._bindBuffer(0x8893, elements) "
        "gl.bufferData(0x8893, 2, {math.ldexp(1, -133), math.ldexp(1, -148)}, 0x88E4)");
    EXPECT_EQ(drawn("gl.drawElements(4, 3, 0x1403, 0)"), "255,0,0,255") << "element buffer";
    // Without an element buffer nothing is drawn: GL would read the indices from address 0.
    EXPECT_EQ(drawn("gl._bindBuffer(0x8893, 0) gl.drawElements(4, 3, 0x1403, 0)"), "0,0,0,255") << "no element buffer";
    run("gl._bindBuffer(0x8893, 0) gl._bindBuffer(0x8892, 0) gl.disableVertexAttribArray(0) "
        "gl._deleteBuffer(buffer) gl._deleteBuffer(elements) gl._useProgram(0) "
        "gl.detachShader(p, vs) gl._deleteShader(vs) gl._deleteShader(fs) gl._deleteProgram(p) "
        "assert(not gl.isProgram(p)) assert(gl.getError() == 0)");
    GL::invalidateStateCache();
}

// A script's raw gl calls change GL behind the engine's state cache; the next engine draw must still
// get its own program, texture and blending, not what the cache last remembered.
TEST_F(GlLuaGlTableTest, EngineDrawsRightAfterRawGlCalls)
{
    struct Case
    {
        const char* name;
        bool inDrawHandler;
        const char* script;
    };
    // red: a 1 x 1 red texture made by the script; other: a built-in program the sprite does not use.
    const Case cases[] = {
        {"program and texture from a draw handler", true, "gl._useProgram(other) gl._bindTexture(0x0DE1, red)"},
        {"program and texture from script code", false, "gl._useProgram(other) gl._bindTexture(0x0DE1, red)"},
        {"another unit left active", false, "gl._bindTexture(0x0DE1, red) gl.activeTexture(0x84C1)"},
        {"blending that keeps the frame", false, "gl.blendFunc(0, 1)"},
    };
    const unsigned char green[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("other = kt.GLProgramCache:getInstance():getGLProgram('ShaderPositionColor'):getProgram() "
            "red = gl._createTexture() gl._bindTexture(0x0DE1, red) "
            "gl._texImage2D(0x0DE1, 0, 0x1908, 1, 1, 0, 0x1908, 0x1401, 4, {255, 0, 0, 255}) "
            "gl.texParameteri(0x0DE1, 0x2801, 0x2600) gl.texParameteri(0x0DE1, 0x2800, 0x2600)");
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(green, sizeof(green), PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        Sprite* sprite = Sprite::createWithTexture(texture);
        texture->release();
        sprite->setPosition(Vec2(32, 32));
        sprite->setScale(16);
        director->getRunningScene()->addChild(sprite);
        // The sprite draws once, so the cache holds its state.
        director->mainLoop();
        ASSERT_EQ(rgba(pixelFromBottom(32, 32)), "0,255,0,255");
        if (c.inDrawHandler)
            drawFrame(c.script);
        else
            run(c.script);
        director->mainLoop();
        EXPECT_EQ(rgba(pixelFromBottom(32, 32)), "0,255,0,255");
        EXPECT_EQ(rgba(pixelFromBottom(4, 4)), "0,0,0,255") << "outside the sprite";
        sprite->removeFromParent();
        run("gl.activeTexture(0x84C0) gl.blendFunc(1, 0x0303) gl._deleteTexture(red)");
        director->mainLoop();
    }
}

} // namespace
