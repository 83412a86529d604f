/*
 * Tests GLProgram and GLProgramCache from compiling and linking to the uniform values that end up
 * in GL. Programs come either from the cache by key or from the short shader sources below, which
 * are written so that chosen built-ins are active. Three views are compared: what the objects
 * report, what glGetUniformfv and other queries return, and which GL calls GlCallRecorder saw. A
 * recorder counts from its construction or its last clear, so where it stands in a test decides
 * what is counted. Several tests replace shared state such as the program cache, the director's
 * matrices or the file search paths.
 */
#include <gtest/gtest.h>

#include "platform/FileUtils.h"
#include "support/TempFolder.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/Director.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "support/GlCallRecorder.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;
using kite::test::LogCapture;

namespace {

// Kept by hand: a built-in key that is not in this list is not covered by the compile test.
const char* const kAllKeys[] = {
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
    GLProgram::SHADER_NAME_POSITION_COLOR,
    GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE,
    GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
    GLProgram::SHADER_NAME_POSITION_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
    GLProgram::SHADER_NAME_POSITION_GRAYSCALE,
    GLProgram::SHADER_NAME_LABEL_NORMAL,
    GLProgram::SHADER_NAME_LABEL_OUTLINE,
    GLProgram::SHADER_3D_POSITION,
    GLProgram::SHADER_3D_POSITION_TEXTURE,
    GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
    GLProgram::SHADER_3D_POSITION_NORMAL,
    GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
    GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
    GLProgram::SHADER_3D_PARTICLE_TEXTURE,
    GLProgram::SHADER_3D_PARTICLE_COLOR,
    GLProgram::SHADER_3D_SKYBOX,
    GLProgram::SHADER_3D_TERRAIN,
};

// Uses every matrix, time and random built-in, so that each is active.
const char* const kBuiltInsVertex = R"(
attribute vec4 a_position;
varying vec4 v_color;
void main()
{
    vec3 n = KT_NormalMatrix * vec3(1.0, 0.0, 0.0);
    gl_Position = KT_MVPMatrix * a_position + KT_PMatrix * a_position + KT_MVMatrix * a_position;
    v_color = KT_Time + KT_SinTime + KT_CosTime + KT_Random01 + vec4(n, 0.0);
}
)";

// Only passes the varying on, so that everything kBuiltInsVertex adds to v_color counts towards
// the output and stays active.
const char* const kColorFragment = R"(
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

// Of the built-in matrices it uses only KT_MVPMatrix, which the tests of the usage flags and of
// the matrix calls rely on. The KT_ names are not declared here; GLProgram supplies their
// declarations.
const char* const kMvpTextureVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Indexing the last element keeps the whole array: a linker may cut an array down to the highest
// index used, and the tests expect a size of 4.
const char* const kTextureFragment = R"(
varying vec2 v_texCoord;
uniform vec4 u_colors[4];
uniform float u_scale;
void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texCoord) * u_colors[3] * u_scale;
}
)";

// The count is the number of floats in the uniform, such as 16 for a 4 x 4 matrix. glGetUniformfv
// writes them all whatever the vector's size, so too small a count would overrun it.
std::vector<float> uniformValues(GLuint program, const char* name, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
    return values;
}

// The size is asserted before the loop so that the indexing stays in range. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void expectMatrixNear(const std::vector<float>& actual, const float* expected, int count)
{
    ASSERT_EQ(actual.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[static_cast<size_t>(i)], expected[i], 1e-4) << "element " << i;
}

// A director is needed because the built-in uniforms take the projection matrix and the time from
// it.
class GlProgramTest : public test::DirectorRenderTestFixture
{
};

TEST_F(GlProgramTest, EveryBuiltInProgramCompilesAndLinks)
{
    // The capture starts before the cache is asked for anything, so even a warning from a program
    // that links makes the test fail.
    LogCapture logs;
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    for (const char* key : kAllKeys) {
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_NE(program->getProgram(), 0u) << key;
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
        EXPECT_NE(program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_POSITION), nullptr) << key;
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
}

// A start builds only the built-in programs the game uses: each when first asked for, once.
TEST_F(GlProgramTest, BuiltInProgramsAreBuiltWhenFirstAskedFor)
{
    // An earlier user of the cache may have had programs built, so the test starts with a new
    // cache. The recorder is made before it, and links made while the cache is set up would be
    // counted.
    GLProgramCache::destroyInstance();
    GlCallRecorder calls;
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(calls.count("glLinkProgram"), 0u);

    GLProgram* mine = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_NE(mine, nullptr);
    // Building another program means using it for a while to set its sampler. With this one in
    // use, the test can see whether it is put back.
    mine->use();
    calls.clear();
    GLProgram* label = cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(calls.count("glLinkProgram"), 1u);
    // A caller between using its program and drawing with it still draws with its own.
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(static_cast<GLuint>(inUse), mine->getProgram());
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), label);
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    // Still one link: neither the repeated request nor the unknown name built anything.
    EXPECT_EQ(calls.count("glLinkProgram"), 1u);

    // Built when asked for or all at once, it is the same program.
    GLProgram* whole = new GLProgram();
    const int labelType = 15;
    cache->loadDefaultGLProgram(whole, labelType);
    EXPECT_NE(whole->getUniform("u_textColor"), nullptr);
    EXPECT_EQ(label->getUniform("u_textColor")->type, whole->getUniform("u_textColor")->type);
    EXPECT_EQ(label->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_COLOR)->index,
              whole->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_COLOR)->index);
    whole->release();

    // A program added under a built-in's key before it was built is the one the key gives.
    calls.clear();
    // The key has not been asked for since the cache was made, so nothing is built for it yet and
    // the count of links stays at 0.
    cache->addGLProgram(mine, GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR), mine);
    EXPECT_EQ(calls.count("glLinkProgram"), 0u);
}

TEST_F(GlProgramTest, BuiltInProgramsHaveTheirAttributesAndUniforms)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* texture = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    EXPECT_TRUE(texture->getFlags().usesMVP);
    EXPECT_FALSE(texture->getFlags().usesP);
    EXPECT_NE(texture->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0), -1);

    // The fixed locations hold for every program that uses the names.
    GLProgram* colour = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(colour->getVertexAttrib("a_position")->index, 0u);
    EXPECT_EQ(colour->getVertexAttrib("a_color")->index, 1u);
    EXPECT_EQ(colour->getVertexAttrib("a_texCoord")->index, 2u);

    GLProgram* uColor = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // This program takes its colour from the uniform u_color, so there is no colour attribute to
    // find.
    EXPECT_EQ(uColor->getVertexAttrib("a_color"), nullptr);
    EXPECT_EQ(uColor->getAttribLocation("a_position"), 0);
    EXPECT_NE(uColor->getUniform("u_color"), nullptr);
    EXPECT_NE(uColor->getUniform("u_pointSize"), nullptr);

    // Its texture coordinate is not one of the fixed names.
    GLProgram* length = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    EXPECT_NE(length->getVertexAttrib("a_texcoord"), nullptr);

    GLProgram* alphaTest = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    // getUniform knows only the uniforms kept as user uniforms, and this one is not among them.
    // Its location can still be looked up by name.
    EXPECT_EQ(alphaTest->getUniform(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), nullptr);
    EXPECT_NE(alphaTest->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), -1);

    GLProgram* skin = cache->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(skin->getUniform("u_matrixPalette"), nullptr);
    // The size counts array elements, as GL reports it, and not floats or bytes.
    EXPECT_EQ(skin->getUniform("u_matrixPalette")->size, 180);

    GLProgram* lit = cache->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE);
    EXPECT_TRUE(lit->getFlags().usesNormal);
    EXPECT_TRUE(lit->getFlags().usesMV);
    EXPECT_NE(lit->getUniform("u_DirLightSourceColor"), nullptr);
    // The line breaks are part of what is checked: a preprocessor directive must stand on a line
    // of its own when this text is joined to a shader.
    EXPECT_NE(cache->getShaderMacrosForLight().find("\n#define MAX_POINT_LIGHT_NUM 1 \n"), std::string::npos);
}

TEST_F(GlProgramTest, UniformCacheSkipsUnchangedValues)
{
    GLProgram* program = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_NE(program, nullptr);
    // The setters below send to the program in use, so it has to be this one before they are
    // called.
    program->use();
    const int scale = program->getUniform("u_scale")->location;
    GlCallRecorder calls;
    // The first 0.5 is sent, the second equals the stored value and is skipped, and 0.25 is sent,
    // which makes two calls.
    program->setUniformLocationWith1f(scale, 0.5f);
    program->setUniformLocationWith1f(scale, 0.5f);
    EXPECT_EQ(calls.count("glUniform1f"), 1u);
    program->setUniformLocationWith1f(scale, 0.25f);
    EXPECT_EQ(calls.count("glUniform1f"), 2u);

    // A longer value at the same location always counts as changed.
    const int colors = program->getUniform("u_colors")->location;
    const float one[4] = {1, 1, 1, 1};
    const float four[16] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first vector is sent. The four vectors are longer than what is stored and are sent too,
    // then skipped when repeated. The last call is also skipped, because its four floats equal the
    // start of the stored sixteen. That makes two calls.
    program->setUniformLocationWith4fv(colors, one, 1);
    program->setUniformLocationWith4fv(colors, four, 4);
    program->setUniformLocationWith4fv(colors, four, 4);
    program->setUniformLocationWith4fv(colors, one, 1);
    EXPECT_EQ(calls.count("glUniform4fv"), 2u);

    // Negative locations never reach GL.
    program->setUniformLocationWith1i(-1, 3);
    EXPECT_EQ(calls.count("glUniform1i"), 0u);
    // GL holds the last value sent, so the skipped calls and the one with a negative location did
    // no harm.
    EXPECT_FLOAT_EQ(uniformValues(program->getProgram(), "u_scale", 1)[0], 0.25f);
}

TEST_F(GlProgramTest, MvpOnlyProgramSendsTheMvpMatrixAlone)
{
    // The recorder is made before the program, because the sampler's unit is sent while the
    // program is being built.
    GlCallRecorder calls;
    GLProgram* program = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_NE(program, nullptr);
    const auto& flags = program->getFlags();
    EXPECT_TRUE(flags.usesMVP);
    EXPECT_FALSE(flags.usesP || flags.usesMV || flags.usesNormal || flags.usesTime || flags.usesRandom);
    const auto samplers = calls.callsTo("glUniform1i");
    ASSERT_EQ(samplers.size(), 1u);
    EXPECT_EQ(samplers[0].args[0], program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0));
    EXPECT_EQ(samplers[0].args[1], 0);

    calls.clear();
    Mat4 modelView;
    modelView.translate(3, 4, 0);
    // The second call finds the same matrix in the uniform cache and sends nothing, so one matrix
    // call is expected for the two.
    program->setUniformsForBuiltins(modelView);
    program->setUniformsForBuiltins(modelView);
    const auto matrices = calls.callsTo("glUniformMatrix4fv");
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0].args[0], program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX));
    // glUniform4f would carry the time and random values and glUniformMatrix3fv the normal matrix,
    // none of which this program uses.
    EXPECT_EQ(calls.count("glUniform4f") + calls.count("glUniformMatrix3fv"), 0u);
}

TEST_F(GlProgramTest, BuiltInUniformsHoldTheMatricesTimeAndRandomNumbers)
{
    GLProgram* program = GLProgram::createWithByteArrays(kBuiltInsVertex, kColorFragment);
    ASSERT_NE(program, nullptr);
    // At 1/60 second a frame, 600 frames make 10 seconds, the time from which the expected values
    // below are worked out. The two asserts guard that sum.
    for (int frame = 0; frame < 600; ++frame)
        director->drawScene();
    ASSERT_EQ(director->getTotalFrames(), 600u);
    ASSERT_NEAR(director->getAnimationInterval(), 1.0 / 60, 1e-12);

    Mat4 projection;
    Mat4::createPerspective(60, 1.5f, 10, 1000, &projection);
    // setUniformsForBuiltins is given only the model view matrix and takes the projection from the
    // director's stack.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    // A turn about z after unequal scales, then a move: the normal matrix differs from the rotation.
    const float c = std::cos(0.7f);
    const float s = std::sin(0.7f);
    // The constructor takes the matrix row by row, while m holds it column by column, so the move
    // 5, -6, 7 ends up in m[12] to m[14]. The columns are scaled by 2, 1 and 3.
    const Mat4 modelView(2 * c, -s, 0, 5, 2 * s, c, 0, -6, 0, 0, 3, 7, 0, 0, 0, 1);

    // The same seed is set twice: the first run works out the expected numbers, and the second
    // lets setUniformsForBuiltins draw the same four. Another call of rand in between would shift
    // the sequence and break the match.
    std::srand(1234);
    float expectedRandom[4];
    for (float& r : expectedRandom)
        r = static_cast<float>(std::rand()) / 2147483648.0f;
    std::srand(1234);
    program->use();
    program->setUniformsForBuiltins(modelView);

    const GLuint name = program->getProgram();
    expectMatrixNear(uniformValues(name, "KT_PMatrix", 16), projection.m, 16);
    expectMatrixNear(uniformValues(name, "KT_MVMatrix", 16), modelView.m, 16);
    Mat4 mvp;
    Mat4::multiply(projection, modelView, &mvp);
    expectMatrixNear(uniformValues(name, "KT_MVPMatrix", 16), mvp.m, 16);

    // The normal matrix is the inverse transpose of the upper 3 x 3 part. Clearing the move first
    // makes the 4 x 4 inverse contain just the inverse of that part.
    Mat4 normal = modelView;
    normal.m[12] = normal.m[13] = normal.m[14] = 0;
    ASSERT_TRUE(normal.inverse());
    normal.transpose();
    // Takes three floats from each of the first three columns and leaves out m[3], m[7] and m[11],
    // the fourth row.
    const float normal3[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                              normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
    expectMatrixNear(uniformValues(name, "KT_NormalMatrix", 9), normal3, 9);

    // For t = 10 these are t / 10, t, 2t and 4t.
    const float time[4] = {1, 10, 20, 40};
    expectMatrixNear(uniformValues(name, "KT_Time", 4), time, 4);
    // The first three are t / 8, t / 4 and t / 2, plain times; only the last is a sine.
    const float sinTime[4] = {1.25f, 2.5f, 5, std::sin(10.0f)};
    expectMatrixNear(uniformValues(name, "KT_SinTime", 4), sinTime, 4);
    // The same three times again, with the cosine of t in the last place.
    const float cosTime[4] = {1.25f, 2.5f, 5, std::cos(10.0f)};
    expectMatrixNear(uniformValues(name, "KT_CosTime", 4), cosTime, 4);
    expectMatrixNear(uniformValues(name, "KT_Random01", 4), expectedRandom, 4);
}

TEST_F(GlProgramTest, UniformArraysAreKeptUnderTheirNameAndBuiltInsAreNotUserUniforms)
{
    GLProgram* program = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_NE(program, nullptr);
    const Uniform* colors = program->getUniform("u_colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->size, 4);
    EXPECT_EQ(colors->type, GLenum(GL_FLOAT_VEC4));
    // GL itself reports an array as u_colors[0]. The program keeps it without the suffix, so only
    // the bare name finds it.
    EXPECT_EQ(program->getUniform("u_colors[0]"), nullptr);
    EXPECT_EQ(program->getUniform("KT_MVPMatrix"), nullptr);
    EXPECT_EQ(program->getUniform("u_missing"), nullptr);
    // The two are u_colors and u_scale; the matrix and the sampler are built-ins.
    EXPECT_EQ(program->getUserUniforms().size(), 2u);
}

TEST_F(GlProgramTest, FailuresAreLoggedAndGiveNoProgram)
{
    struct Case
    {
        const char* what;
        const char* vertex;
        const char* fragment;
        const char* logged;
    };
    // The first two rows use undeclared names and fail in the compiler. In the third each shader
    // compiles alone, but the fragment shader reads a varying that the vertex shader does not
    // declare, so only linking can fail. A null source stands for a shader that was not given.
    const Case cases[] = {
        {"bad vertex", "void main() { gl_Position = vec4(1.0) * undefinedThing; }", kColorFragment,
         "vertex shader does not compile"},
        {"bad fragment", kMvpTextureVertex, "void main() { gl_FragColor = nope; }", "fragment shader does not compile"},
        {"varying never written", kMvpTextureVertex,
         "varying vec4 v_neverWritten;\nvoid main() { gl_FragColor = v_neverWritten; }", "does not link"},
        {"no vertex shader", nullptr, kColorFragment, "does not link"},
    };
    for (const Case& c : cases) {
        LogCapture logs;
        EXPECT_EQ(GLProgram::createWithByteArrays(c.vertex, c.fragment), nullptr) << c.what;
        EXPECT_TRUE(logs.contains(c.logged)) << c.what;
        // The info log comes with the message.
        ASSERT_FALSE(logs.lines().empty()) << c.what;
        // The wording of an info log differs between drivers, so only the length is tested: the
        // line must be more than 20 characters longer than the expected phrase.
        EXPECT_GT(logs.lines().back().size(), std::string(c.logged).size() + 20)
            << c.what << ": " << logs.lines().back();
    }
    // A failed compile or link sets a status and raises no GL error, so an error here would come
    // from a wrong call made along the way.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlProgramTest, ProgramsBuildFromShaderFilesThroughTheSearchPaths)
{
    test::TempFolder folder;
    folder.write("shaders/p.vsh", kMvpTextureVertex);
    folder.write("shaders/c.fsh", kTextureFragment);
    FileUtils::getInstance()->addSearchPath(folder.path(), true);
    GLProgram* program = GLProgram::createWithFilenames("shaders/p.vsh", "shaders/c.fsh");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
    // A missing file reads as empty text: no program, and the reason is logged.
    LogCapture logs;
    EXPECT_EQ(GLProgram::createWithFilenames("shaders/none.vsh", "shaders/c.fsh"), nullptr);
    EXPECT_TRUE(logs.contains("does not link"));
    // The search path was added to a shared object and points to a folder that goes away with this
    // test, so the object is dropped.
    FileUtils::destroyInstance();
}

TEST_F(GlProgramTest, ResetAndRebuildKeepsTheObjectAndSendsValuesAgain)
{
    GLProgram* program = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_NE(program, nullptr);
    // reset forgets the GL name but does not delete the GL program. The old program therefore
    // still holds its name, the rebuilt one must get another, and the test deletes the old one at
    // the end.
    const GLuint oldName = program->getProgram();
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);

    GlCallRecorder calls;
    // The order matters: initWithByteArrays prepares the shaders, link joins them, and
    // updateUniforms can find locations only in a linked program.
    ASSERT_TRUE(program->initWithByteArrays(kMvpTextureVertex, kTextureFragment));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_NE(program->getProgram(), oldName);
    EXPECT_EQ(calls.count("glUniform1i"), 1u); // the sampler, though its value did not change
    GL::deleteProgram(oldName);
}

TEST_F(GlProgramTest, DescriptionNamesTheGlObjects)
{
    GLProgram* program = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_NE(program, nullptr);
    const std::string text = program->getDescription();
    // rfind with position 0 matches only at the start of the text. The address that follows
    // changes from run to run and is not compared. Both shader names are 0 because the program no
    // longer holds its shaders once it is linked.
    EXPECT_EQ(text.rfind("<GLProgram = ", 0), 0u) << text;
    EXPECT_NE(
        text.find("| Program = " + std::to_string(program->getProgram()) + ", VertexShader = 0, FragmentShader = 0>"),
        std::string::npos)
        << text;
}

TEST_F(GlProgramTest, AddingProgramsRetainsAndReleases)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* first = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    GLProgram* second = GLProgram::createWithByteArrays(kMvpTextureVertex, kTextureFragment);
    ASSERT_TRUE(first && second);
    // The test's own reference keeps this program alive after the cache lets go of it, so that its
    // count can still be read.
    first->retain();
    cache->addGLProgram(first, "mine");
    // Taken after the cache has retained the program. Adding it again under its key must leave the
    // count alone, and replacing it must lower the count by exactly one.
    const unsigned int held = first->getReferenceCount();
    cache->addGLProgram(first, "mine");
    EXPECT_EQ(first->getReferenceCount(), held);
    cache->addGLProgram(second, "mine");
    EXPECT_EQ(first->getReferenceCount(), held - 1);
    EXPECT_EQ(cache->getGLProgram("mine"), second);
    first->release();
}

TEST_F(GlProgramTest, ReloadingKeepsProgramsAndTheirStatesWorking)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* label = cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL);
    // Reloading links into the same GLProgram object under a new GL name. The old GL program is
    // not deleted by the reload, so its name is noted here and deleted at the end.
    const GLuint oldName = label->getProgram();
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(label);
    state->setUniformVec4("u_textColor", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    ASSERT_NE(state->getUniformValue("u_textColor"), nullptr);

    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), label);
    EXPECT_NE(label->getProgram(), 0u);
    EXPECT_NE(label->getProgram(), oldName);

    // The state's value now describes the new link's uniform, and applying it sets the new program.
    UniformValue* value = state->getUniformValue("u_textColor");
    ASSERT_NE(value, nullptr);
    // Compares addresses: the new link has its own uniform records, and a value still pointing to
    // an old one would use a record that no longer belongs to the program.
    EXPECT_EQ(value->getUniform(), label->getUniform("u_textColor"));
    state->apply(Mat4::IDENTITY);
    // Read from the new GL program, where the colour can be present only if apply sent the value
    // stored before the reload.
    const auto color = uniformValues(label->getProgram(), "u_textColor", 4);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    GL::deleteProgram(oldName);
}

} // namespace
