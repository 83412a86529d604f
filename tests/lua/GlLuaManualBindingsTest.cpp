/*
 * Runs Lua chunks against the engine's script bindings and checks the effects from C++, either by
 * asking GL directly or by evaluating Lua expressions. Every test starts from a linked program
 * that the fixture builds from two shader files and keeps in the Lua global `program`. Chunks
 * share one Lua state, so globals set by one `run` are there for later `run`, `number` and `error`
 * calls in the same test. The tests cover uniform setters, the exact texts of binding errors,
 * uniform and attribute descriptions, and texture, batch and label calls.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"

#include <GLES2/gl2.h>

#include <fstream>
#include <string>

#include "lua.hpp"

#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"

using namespace kite;

namespace {

// Every uniform feeds gl_Position, and u_pair is used through both of its elements. A linker may
// drop uniforms that have no effect, and their locations would then come back as -1.
const char kVertexShader[] = "attribute vec4 a_position;\n"
                             "uniform ivec2 u_pair[2];\n"
                             "uniform mat4 u_m;\n"
                             "uniform vec3 u_v;\n"
                             "void main() {\n"
                             "    gl_Position = u_m * a_position + vec4(u_v, float(u_pair[0].x + u_pair[1].y));\n"
                             "}\n";
const char kFragmentShader[] = "void main() { gl_FragColor = vec4(1.0); }\n";

// Shader, texture and label bindings against the real GL context: values set from Lua are read
// back from GL.
class GlLuaManualBindingsTest : public test::HeadlessDirectorFixture
{
protected:
    GlLuaManualBindingsTest() : HeadlessDirectorFixture("lua-manual", 64, 64) {}

    void SetUp() override
    {
        // The base fixture goes first, since creating and linking a program needs its GL context.
        HeadlessDirectorFixture::SetUp();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->luaState();
        // The temporary stream closes at the end of the statement, so the source is fully on disk
        // before the script below loads it.
        std::ofstream(folder.path() + "/v.vsh") << kVertexShader;
        std::ofstream(folder.path() + "/f.fsh") << kFragmentShader;
        // The retain is paired with the release in TearDown and keeps the program alive between
        // chunks. Linking has to come before use, because uniform locations exist only in a linked
        // program and glUniform calls write to the program in use.
        run("program = kt.GLProgram:create('" + folder.path() + "/v.vsh', '" + folder.path() +
            "/f.fsh') program:retain() program:link() program:updateUniforms() program:use()");
    }
    void TearDown() override
    {
        // Released while the engine and its context are still up. The `if` covers a SetUp whose
        // program creation failed and left the global nil.
        run("if program then program:release() end");
        HeadlessDirectorFixture::TearDown();
    }

    void run(const std::string& code)
    {
        // A fatal assertion returns from this helper only, so the calling test carries on after a
        // failed chunk. The error message then stays on the Lua stack, as the reset below is
        // skipped.
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    // The error text of a failing chunk, "" when it passed.
    std::string error(const std::string& code) { return test::luaErrorOf(L, code); }
    double number(const std::string& expression) { return test::luaNumber(L, expression); }
    // Reads the GL name from the Lua global on each call. A double holds every 32-bit value
    // exactly, so the cast loses nothing.
    GLuint program() { return static_cast<GLuint>(number("program:getProgram()")); }

    test::TempFolder folder;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(GlLuaManualBindingsTest, ArraySettersWriteCountTimesNValuesPaddedWithZero)
{
    const GLuint name = program();
    ASSERT_NE(name, 0u);
    const GLint first = glGetUniformLocation(name, "u_pair[0]");
    const GLint second = glGetUniformLocation(name, "u_pair[1]");
    ASSERT_GE(first, 0);
    // Count 2 of a two-component setter takes four values: 1, 2 go to u_pair[0] and 3, 4 to
    // u_pair[1]. The setter also returns the program itself.
    run("assert(program:setUniformLocationWith2iv(" + std::to_string(first) + ", {1, 2, 3, 4}, 2) == program)");
    GLint values[2] = {};
    glGetUniformiv(name, first, values);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    glGetUniformiv(name, second, values);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 4);
    // Entries missing from the list are 0.
    run("program:setUniformLocationWith2iv(" + std::to_string(first) + ", {7, 8}, 2)");
    // This element held 3, 4 from the call before, so zeros here prove that padding was written
    // and not that the element was skipped.
    glGetUniformiv(name, second, values);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);

    const GLint matrix = glGetUniformLocation(name, "u_m");
    run("program:setUniformLocationWithMatrix4fv(" + std::to_string(matrix) +
        ", {1,0,0,0, 0,2,0,0, 0,0,3,0, 4,5,6,1}, 1)");
    // The sixteen values arrive in list order, without transposing: the sixth entry, 2, is m[5],
    // and the fifteenth, 6, is m[14].
    GLfloat m[16] = {};
    glGetUniformfv(name, matrix, m);
    EXPECT_FLOAT_EQ(m[5], 2.0f);
    EXPECT_FLOAT_EQ(m[14], 6.0f);

    const GLint vector = glGetUniformLocation(name, "u_v");
    run("program:setUniformLocationF32(" + std::to_string(vector) + ", 0.5, 1.5, 2.5)");
    GLfloat v[3] = {};
    glGetUniformfv(name, vector, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[2], 2.5f);
}

TEST_F(GlLuaManualBindingsTest, ShaderBindingErrorsHaveTheirOwnTexts)
{
    struct Case
    {
        const char* call;
        const char* expected;
    };
    // The counts in these texts leave out `self`: setUniformLocationWith2iv(0, {}) reports 2.
    // Spaces and line ends belong to the expected text.
    const Case cases[] = {
        {"program:setUniformLocationWithMatrix4fv('here', {}, 1)",
         "Parse params error in the lua_kite_GLProgram_setUniformLocationWithMatrix4fv"},
        {"program:setUniformLocationWith3iv(0, {}, 'many')",
         "Parse params error in the lua_kite_GLProgram_setUniformLocationWith3iv"},
        // count x 16 past the cap: refused before anything is allocated.
        {"program:setUniformLocationWithMatrix4fv(0, {}, 4294967295)",
         "Allocate matrixArry in the lua_kite_GLProgram_setUniformLocationWithMatrix4fv failed!"},
        {"program:setUniformLocationWith4iv(0, {}, 4294967295)",
         "Allocate intArray in the lua_kite_GLProgram_setUniformLocationWith4iv failed!"},
        {"program:setUniformLocationWith2iv(0, {})",
         "kt.GLProgram:setUniformLocationWith2iv has wrong number of arguments: 2, was expecting 3 \n"},
        {"program:setUniformLocationF32(0, 1, 2, 3, 4, 5)",
         " kt.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n"},
        {"program:getUniform()", "kt.GLProgram:getUniform:getUniform has wrong number of arguments: 0, was "
                                 "expecting 1 \n"},
        {"kt.GLProgram:create('a')", "kt.GLProgram:create wrong number of arguments: 1, was expecting 2\n"},
        {"kt.GLProgramState:getOrCreateWithGLProgram(program):setVertexAttribPointer('a_position', 2, 5126, "
         "false, 0, {1, 2, 3, 4, 5, 6}, 5)",
         "table size is  6,but input size is 5 \n"},
        {"kt.Director:getInstance():getTextureCache():addImageAsync('x')",
         "kt.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was "
         "expecting 2\n"},
        {"kt.Label:createWithTTF('x')", "kt.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.GLProgram.getProgram(kt.Node:create())", "invalid 'self' in function 'tolua_kite_GLProgram_getProgram'"},
    };
    for (const Case& c : cases) {
        const std::string text = error(c.call);
        // Matches a substring, because Lua may put its own position text around the message. A
        // call that unexpectedly succeeds gives an empty text and fails here too.
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.call << " gave: " << text;
    }
}

TEST_F(GlLuaManualBindingsTest, UniformAndAttributeDescriptions)
{
    run("u = program:getUniform('u_v')");
    // Size counts array elements, not components, so a single vec3 has size 1.
    EXPECT_EQ(number("u.size"), 1);
    EXPECT_EQ(number("u.type"), GL_FLOAT_VEC3);
    EXPECT_EQ(number("u.location"), glGetUniformLocation(program(), "u_v"));
    run("assert(program:getUniform('u_missing') == nil)");
    run("assert(select('#', program:getUniform({})) == 0)");
    run("a = program:getVertexAttrib('a_position')");
    EXPECT_EQ(number("a.type"), GL_FLOAT_VEC4);
    // A list's floats are copied for the attribute and stay valid for the state.
    run("state = kt.GLProgramState:getOrCreateWithGLProgram(program)\n"
        "assert(state:setVertexAttribPointer('a_position', 2, 5126, false, 0, {1, 2, 3, 4}, 4) == state)");
}

TEST_F(GlLuaManualBindingsTest, TexturesBatchesAndLabels)
{
    const std::string image = std::string(KITE_TEST_FIXTURES) + "/images/gradient.png";
    run("texture = kt.Director:getInstance():getTextureCache():addImage('" + image +
        "')\n"
        "texture:setTexParameters(9728, 9729, 33071, 33648)");
    // glGetTexParameteriv reads whichever texture is bound to the active unit, so these checks
    // rely on setTexParameters leaving its texture bound. The first argument is the minifying
    // filter and the fourth the wrap along T.
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    EXPECT_NE(error("texture:setTexParameters(1, 2)")
                  .find("'setTexParameters' function of Texture2D wrong number of arguments: 2, was expecting 4\n"),
              std::string::npos);

    // A missing file calls back with nil, once.
    run("calls = {} kt.Director:getInstance():getTextureCache():addImageAsync('/no/such.png', "
        "function(t) calls[#calls + 1] = tostring(t) end)");
    // The load finishes some frames later, so frames are run until the callback has fired, with
    // 200 as the limit that keeps a lost callback from hanging the test.
    for (int i = 0; i < 200 && number("#calls") == 0; ++i)
        director->mainLoop();
    // A few extra frames give a second, unwanted callback the chance to show up in the count.
    for (int i = 0; i < 3; ++i)
        director->mainLoop();
    EXPECT_EQ(number("#calls"), 1);
    // The callback stores tostring(t), since assigning a plain nil would leave the list empty and
    // the call uncounted.
    run("assert(calls[1] == 'nil')");

    run("batch = kt.SpriteBatchNode:create('" + image +
        "')\n"
        "batch:addChild(kt.Sprite:createWithTexture(batch:getTexture()))\n"
        "batch:addChild(kt.Sprite:createWithTexture(batch:getTexture()))\n"
        "list = batch:getDescendants()");
    // The descendants come back as a Lua list starting at index 1, with entries typed as sprites.
    EXPECT_EQ(number("#list"), 2);
    run("assert(tolua.type(list[1]) == 'kt.Sprite')");

    // A system font given by absolute path, not a fixture, so the label checks depend on the
    // machine having it installed.
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    run("assert(tolua.type(kt.Label:createWithTTF('file form', '" + font + "', 12)) == 'kt.Label')");
    run("assert(tolua.type(kt.Label:createWithTTF({fontFilePath = '" + font +
        "', fontSize = 12}, 'config form')) == 'kt.Label')");
    // A size that is not a number falls to the description form, whose read fails: no value.
    run("assert(select('#', kt.Label:createWithTTF('x', '" + font + "', 'big')) == 0)");
}

} // namespace
