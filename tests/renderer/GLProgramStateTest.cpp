/*
 * Checks how a GLProgramState stores uniform values, textures, callbacks and attribute pointers,
 * and what reaches GL when it is applied. Most tests build a state on a small program with two
 * samplers, set values by name, call apply or applyUniforms and then query the program or the
 * recorded GL calls. Setting a value only stores it in the state; the apply calls send it. Tests
 * that bind textures or enable arrays undo this at the end, since the GL state cache is shared.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "support/GlCallRecorder.h"
#include "support/RenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;

namespace {

// Two samplers of its own besides the main texture.
const char* const kTwoSamplersVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_color = a_color;
}
)";

// Both samplers and u_mix affect the colour, because a linker may drop uniforms that do not and
// they would then have no location. The fixed coordinate 0.5 avoids the need for a texture
// coordinate attribute.
const char* const kTwoSamplersFragment = R"(
varying vec4 v_color;
uniform sampler2D u_first;
uniform sampler2D u_second;
uniform float u_mix;
void main()
{
    gl_FragColor = v_color * texture2D(u_first, vec2(0.5)) * texture2D(u_second, vec2(0.5)) * u_mix;
}
)";

class GlProgramStateTest : public test::RenderTestFixture
{
protected:
    // Gives a new program at each call. ASSERT cannot be used in a function that returns a value;
    // a null program makes GLProgramState::create return null, and the callers' own ASSERT stops
    // there.
    GLProgram* twoSamplers()
    {
        GLProgram* program = GLProgram::createWithByteArrays(kTwoSamplersVertex, kTwoSamplersFragment);
        EXPECT_NE(program, nullptr);
        return program;
    }
};

TEST_F(GlProgramStateTest, LabelStateHasOnlyItsUserUniform)
{
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(state, nullptr);
    // The built-in KT_ uniforms, the main texture's sampler among them, are not counted as values
    // of the state.
    EXPECT_EQ(state->getUniformCount(), 1u);
    EXPECT_NE(state->getUniformValue("u_textColor"), nullptr);
    EXPECT_EQ(state->getUniformValue("KT_Texture0"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
}

TEST_F(GlProgramStateTest, SharedStatesAreOnePerProgramAndCreateMakesNewOnes)
{
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR), shared);
    GLProgram* program = shared->getGLProgram();
    // Looking up by name or by program must lead to the same shared object, while create gives a
    // separate one each time, with values of its own.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program), shared);
    GLProgramState* own = GLProgramState::create(program);
    GLProgramState* another = GLProgramState::create(program);
    EXPECT_NE(own, shared);
    EXPECT_NE(own, another);
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
}

TEST_F(GlProgramStateTest, SamplersGetTheirOwnUnitsFromOneUp)
{
    // Unit 0 is left to the main texture, so the samplers set below get units 1 and 2 in the order
    // in which they are first set.
    GLProgramState* state = GLProgramState::create(twoSamplers());
    ASSERT_NE(state, nullptr);
    const GLuint first = makeTexture(Color4B::RED);
    const GLuint second = makeTexture(Color4B::GREEN);
    state->setUniformTexture("u_first", first);
    state->setUniformTexture("u_second", second);
    state->setUniformTexture("u_first", second); // keeps unit 1
    state->setUniformFloat("u_mix", 1.0f);

    GlCallRecorder calls;
    state->apply(Mat4::IDENTITY);
    const GLuint program = state->getGLProgram()->getProgram();
    // No unit is -1, so a query that writes nothing cannot pass for a right answer.
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "u_first"), &unit);
    EXPECT_EQ(unit, 1);
    glGetUniformiv(program, glGetUniformLocation(program, "u_second"), &unit);
    EXPECT_EQ(unit, 2);
    // Both units hold the second texture now.
    for (GLenum textureUnit : {GL_TEXTURE1, GL_TEXTURE2}) {
        glActiveTexture(textureUnit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), second) << textureUnit;
    }
    // The loop changed the active unit behind the cache's back. Unit 0 is made active and the
    // cache is told to forget before the textures are unbound through it, or it might skip those
    // binds.
    glActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();
    GL::bindTexture2DN(1, 0);
    GL::bindTexture2DN(2, 0);
    GL::bindTexture2D(0);
}

TEST_F(GlProgramStateTest, ChangingTheProgramDropsEveryValue)
{
    GLProgramState* state = GLProgramState::create(twoSamplers());
    ASSERT_NE(state, nullptr);
    // The names 3 and 4 do not come from glGenTextures; OpenGL ES 2 creates a texture when an
    // unused name is first bound.
    state->setUniformTexture("u_first", 3);
    state->setUniformFloat("u_mix", 0.5f);
    GLProgram* other = twoSamplers();
    state->setGLProgram(other);
    EXPECT_EQ(state->getGLProgram(), other);
    // The value of u_mix is back to zero and the first sampler gets unit 1 again.
    state->setUniformTexture("u_second", 4);
    // Had the state gone on counting from the old program, u_second would now get unit 2.
    state->apply(Mat4::IDENTITY);
    GLint unit = -1;
    glGetUniformiv(other->getProgram(), other->getUniform("u_second")->location, &unit);
    EXPECT_EQ(unit, 1);
    // Linking sets uniforms to 0, so 0 here means that the 0.5 stored for the old program was not
    // sent to the new one.
    GLfloat mix = -1;
    glGetUniformfv(other->getProgram(), other->getUniform("u_mix")->location, &mix);
    EXPECT_FLOAT_EQ(mix, 0.0f);
    GL::invalidateStateCache();
    GL::bindTexture2DN(1, 0);
    GL::bindTexture2D(0);
}

TEST_F(GlProgramStateTest, UnknownNamesAndLocationsChangeNothing)
{
    GLProgramState* state = GLProgramState::create(twoSamplers());
    ASSERT_NE(state, nullptr);
    state->setUniformFloat("u_nothing", 2.0f);
    state->setUniformFloat(12345, 2.0f);
    state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, false, 0, nullptr);
    EXPECT_EQ(state->getUniformValue("u_nothing"), nullptr);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
}

TEST_F(GlProgramStateTest, AttributeFlagsFollowTheEnabledAttributes)
{
    GLProgramState* state = GLProgramState::create(twoSamplers());
    ASSERT_NE(state, nullptr);
    // Attribute 0 is on at the start, so that the change to attribute 1 further down shows as one
    // enable and one disable.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    {
        // None enabled: the arrays the caller enabled stay as they are.
        GlCallRecorder calls;
        state->applyAttributes(true);
        EXPECT_EQ(calls.count("glEnableVertexAttribArray") + calls.count("glDisableVertexAttribArray"), 0u);
    }
    // GL keeps only the address of a client array, so the data is static. Nothing is drawn, so its
    // values do not matter.
    static const float colours[8] = {};
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_FLOAT, false, 0, colours);
    // a_color has location 1, which gives the flag 1 << 1 = 2.
    EXPECT_EQ(state->getVertexAttribsFlags(), 2u);

    GlCallRecorder calls;
    state->applyAttributes(true);
    const auto pointers = calls.callsTo("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].args[0], 1);
    // at(0) throws if no such call was recorded, so the test fails and does not read past the end.
    EXPECT_EQ(calls.callsTo("glEnableVertexAttribArray").at(0).args[0], 1);
    EXPECT_EQ(calls.callsTo("glDisableVertexAttribArray").at(0).args[0], 0);
    // The colour array would otherwise stay on and be read by a later draw.
    GL::enableVertexAttribs(0);
}

TEST_F(GlProgramStateTest, CallbacksRunInsteadOfStoredValues)
{
    GLProgramState* state = GLProgramState::create(twoSamplers());
    ASSERT_NE(state, nullptr);
    int calls = 0;
    Uniform* seen = nullptr;
    // The function holds references to two locals, so it must not run after this test returns; the
    // plain value set below takes its place before then.
    state->setUniformCallback("u_mix", [&](GLProgram* program, Uniform* uniform) {
        ++calls;
        seen = uniform;
        program->setUniformLocationWith1f(uniform->location, 0.75f);
    });
    // apply sends the uniforms too, so together with applyUniforms the function runs twice. apply
    // also puts the program in use, which applyUniforms needs.
    state->apply(Mat4::IDENTITY);
    state->applyUniforms();
    EXPECT_EQ(calls, 2);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->name, "u_mix");
    // A plain value replaces the function.
    state->setUniformFloat("u_mix", 0.25f);
    state->applyUniforms();
    EXPECT_EQ(calls, 2);
    // The function last sent 0.75, so reading 0.25 proves that the stored value was sent in its
    // place.
    GLfloat mix = 0;
    glGetUniformfv(state->getGLProgram()->getProgram(), seen->location, &mix);
    EXPECT_FLOAT_EQ(mix, 0.25f);
}

} // namespace
