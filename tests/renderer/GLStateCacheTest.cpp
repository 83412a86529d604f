#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "base/Configuration.h"
#include "platform/linux/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "support/GlCallRecorder.h"
#include "support/RenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;

namespace {

class GlStateCacheTest : public test::RenderTestFixture
{
};

TEST_F(GlStateCacheTest, RepeatedRequestsReachGlOnce)
{
    GlCallRecorder calls;
    GL::bindTexture2D(5);
    GL::bindTexture2D(5);
    GL::useProgram(0);
    GL::useProgram(0);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(calls.count("glBindTexture"), 1u);
    EXPECT_EQ(calls.count("glUseProgram"), 1u);
    EXPECT_EQ(calls.count("glBlendFunc"), 1u);
}

TEST_F(GlStateCacheTest, ActiveUnitChangesOnlyWhenTheUnitDoes)
{
    GL::bindTexture2D(3); // unit 0 active and known
    GlCallRecorder calls;
    GL::bindTexture2DN(1, 7);
    GL::bindTexture2D(5);
    const auto units = calls.callsTo("glActiveTexture");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].args[0], GL_TEXTURE1);
    EXPECT_EQ(units[1].args[0], GL_TEXTURE0);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
}

TEST_F(GlStateCacheTest, OneZeroBlendingDisablesAndOtherPairsEnable)
{
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GlStateCacheTest, AttributeArraysSwitchOnlyWhereTheyChange)
{
    GL::enableVertexAttribs(7);
    GlCallRecorder calls;
    GL::enableVertexAttribs(5);
    EXPECT_EQ(calls.count("glEnableVertexAttribArray"), 0u);
    const auto disabled = calls.callsTo("glDisableVertexAttribArray");
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].args[0], 1);
    GLint enabled = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    GL::enableVertexAttribs(0);
}

TEST_F(GlStateCacheTest, DeletedTextureIsBoundAgainOnEveryUnit)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2DN(0, texture);
    GL::bindTexture2DN(2, texture);
    GL::deleteTexture(texture);
    GlCallRecorder calls;
    GL::bindTexture2DN(0, texture);
    GL::bindTexture2DN(2, texture);
    EXPECT_EQ(calls.count("glBindTexture"), 2u);
    GL::bindTexture2DN(0, 0);
    GL::bindTexture2DN(2, 0);
}

TEST_F(GlStateCacheTest, DeletedProgramIsMadeCurrentAgain)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    const GLuint name = program->getProgram();
    GL::useProgram(name);
    GL::deleteProgram(name);
    program->reset(); // it no longer owns the name
    GlCallRecorder calls;
    GL::useProgram(name); // GL may hand the name out again; the cache must not assume it is current
    GL::useProgram(0);
    const auto uses = calls.callsTo("glUseProgram");
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].args[0], static_cast<long long>(name));
    glGetError(); // using the deleted name is an error; only the calls matter here
}

TEST_F(GlStateCacheTest, VertexArrayBindingFollowsConfiguration)
{
    // Without support nothing is bound or remembered.
    Configuration::getInstance()->setGPUFacts("test", "test", "2.0", "GL_OES_mapbuffer", 2048, 8, 0);
    {
        GlCallRecorder calls;
        GL::bindVAO(3);
        EXPECT_EQ(calls.total(), 0u);
    }
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    GLuint vao = 0;
    GLExtensions::genVertexArrays(1, &vao);
    ASSERT_NE(vao, 0u);
    GlCallRecorder calls;
    GL::bindVAO(0); // the cache still holds 0
    GL::bindVAO(vao);
    GL::bindVAO(vao);
    GL::bindVAO(0);
    const auto binds = calls.callsTo("glBindVertexArrayOES");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].args[0], static_cast<long long>(vao));
    EXPECT_EQ(binds[1].args[0], 0);
    GLExtensions::deleteVertexArrays(1, &vao);
}

TEST_F(GlStateCacheTest, UnitsBeyondTheCacheAlwaysReachGl)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    if (units <= GL::MAX_CACHED_TEXTURE_UNITS)
        GTEST_SKIP() << "the GPU has no unit beyond the cached ones";
    GlCallRecorder calls;
    GL::bindTexture2DN(GL::MAX_CACHED_TEXTURE_UNITS, 4);
    GL::bindTexture2DN(GL::MAX_CACHED_TEXTURE_UNITS, 4);
    EXPECT_EQ(calls.count("glBindTexture"), 2u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GL::bindTexture2DN(GL::MAX_CACHED_TEXTURE_UNITS, 0);
    GL::bindTexture2D(0);
}

TEST_F(GlStateCacheTest, InvalidatingForgetsEverythingButTheActiveUnit)
{
    GL::bindTexture2D(5);
    GL::useProgram(0);
    GL::blendFunc(GL_ONE, GL_ONE);
    GL::enableVertexAttribs(1);
    GL::invalidateStateCache();
    GlCallRecorder calls;
    GL::bindTexture2D(5);
    GL::useProgram(0);
    GL::blendFunc(GL_ONE, GL_ONE);
    GL::enableVertexAttribs(1);
    EXPECT_EQ(calls.count("glBindTexture"), 1u);
    EXPECT_EQ(calls.count("glUseProgram"), 1u);
    EXPECT_EQ(calls.count("glBlendFunc"), 1u);
    // The array is still on in GL, but the cache thought none were: it is enabled again.
    EXPECT_EQ(calls.count("glEnableVertexAttribArray"), 1u);
    EXPECT_EQ(calls.count("glActiveTexture"), 0u);
    GL::enableVertexAttribs(0);
    GL::bindTexture2D(0);
}

} // namespace
