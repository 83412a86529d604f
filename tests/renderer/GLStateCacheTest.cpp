/*
 * Checks that the state cache behind the GL:: functions passes a request on to GL only when it
 * changes something or when the cache does not know the current value. Most tests bring the cache
 * to a known state, then create a GlCallRecorder, issue requests and count the calls that reached
 * GL, so the place where the recorder is created decides what is counted. Other checks query GL
 * directly, to show that a skipped call left the right state. Depth, scissor, stencil and
 * colour-write state is tested from one table, fixedStateCases, which two tests loop over.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Configuration.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "support/GlCallRecorder.h"
#include "support/RenderTestFixture.h"

using namespace kite;
using kite::test::GlCallRecorder;

namespace {

// Adds nothing to the base fixture; it gives the suite its own name, with the base's set-up run
// for each test.
class GlStateCacheTest : public test::RenderTestFixture
{
};

TEST_F(GlStateCacheTest, RepeatedRequestsReachGlOnce)
{
    GlCallRecorder calls;
    GL::bindTexture2D(5);
    GL::bindTexture2D(5);
    // The count below expects one call for program 0 too, so the test relies on starting with a
    // cache that does not already hold 0 as the current program.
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
    // Unit 0 holds texture 3, so asking for 5 cannot be skipped. Unit 1 is active after the line
    // above, so the cache has to switch back: GL_TEXTURE1 first, then GL_TEXTURE0.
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
    // Source times one plus destination times zero gives the source unchanged, the same result as
    // no blending, so the cache expresses this pair by switching GL_BLEND off.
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
    // The argument is a bit mask over attribute indices: 7 is binary 111 and turns on arrays 0, 1
    // and 2.
    GL::enableVertexAttribs(7);
    GlCallRecorder calls;
    // 5 is binary 101. Compared with 7 only bit 1 differs, so a single disable for index 1 is
    // expected, and arrays 0 and 2 must be left alone.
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
    // GL may hand a deleted name out again for a new texture, so the cache has to forget it on
    // each unit that held it. A stale entry on unit 0 or unit 2 would make the matching bind below
    // be skipped and lower the count from 2.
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
    // The name is copied here because the program object gives it up in reset() below.
    const GLuint name = program->getProgram();
    GL::useProgram(name);
    GL::deleteProgram(name);
    program->reset(); // it no longer owns the name
    GlCallRecorder calls;
    GL::useProgram(name); // GL may hand the name out again; the cache must not assume it is current
    GL::useProgram(0);
    const auto uses = calls.callsTo("glUseProgram");
    // Had the cache still taken the deleted name for the current program, the first request would
    // be skipped and only the switch to 0 would be recorded.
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
    // Replaces the made-up facts set above with those of the GPU. The rest of the test needs real
    // vertex array objects, hence the assertion.
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    GLuint vao = 0;
    GLExtensions::genVertexArrays(1, &vao);
    ASSERT_NE(vao, 0u);
    GlCallRecorder calls;
    // Shows that the earlier bindVAO(3) was not remembered: if it had been, this request would
    // look like a change from 3 to 0 and reach GL, making three binds instead of two.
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
    // Units are numbered from 0, so the unit with index MAX_CACHED_TEXTURE_UNITS exists only if
    // the GPU has more units than that. With equal numbers the last valid index is one lower, and
    // the binds below would raise a GL error.
    if (units <= GL::MAX_CACHED_TEXTURE_UNITS)
        GTEST_SKIP() << "the GPU has no unit beyond the cached ones";
    GlCallRecorder calls;
    GL::bindTexture2DN(GL::MAX_CACHED_TEXTURE_UNITS, 4);
    // The same texture on the same unit a second time: with no cache entry to compare against, it
    // has to go to GL again.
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
    // The same four requests as before the invalidation. GL already has all these values, so any
    // call counted below comes from the cache no longer knowing them.
    GL::bindTexture2D(5);
    GL::useProgram(0);
    GL::blendFunc(GL_ONE, GL_ONE);
    GL::enableVertexAttribs(1);
    EXPECT_EQ(calls.count("glBindTexture"), 1u);
    EXPECT_EQ(calls.count("glUseProgram"), 1u);
    EXPECT_EQ(calls.count("glBlendFunc"), 1u);
    // The array is still on in GL, but the cache thought none were: it is enabled again.
    EXPECT_EQ(calls.count("glEnableVertexAttribArray"), 1u);
    // Unit 0 was made active before the invalidation and the cache still knows that, so binding to
    // it needs no switch.
    EXPECT_EQ(calls.count("glActiveTexture"), 0u);
    GL::enableVertexAttribs(0);
    GL::bindTexture2D(0);
}

// One piece of depth, scissor, stencil or colour-write state, switched between two settings: how the
// cache sets it, how the test sets it behind the cache's back, how GL reports it, and how the cache
// reads it back (null where the cache has no reader).
struct FixedStateCase
{
    const char* name;
    // Names of the GL functions whose calls count as this state reaching GL; the tests add up the
    // counts over the whole list.
    std::vector<std::string> glCalls;
    std::function<void(bool)> setThroughCache;
    // Calls GL directly, which leaves the cache holding an outdated value.
    std::function<void(bool)> setBehindCache;
    std::function<bool()> inGl;
    std::function<bool()> readThroughCache;
};

bool glEnabled(GLenum capability)
{
    return glIsEnabled(capability) == GL_TRUE;
}

void glSwitch(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

GLint glInteger(GLenum name)
{
    // Starts at 0 because a failed query leaves the variable untouched.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Where a state is not a plain switch, on and off stand for two different sets of values, such as
// (GL_EQUAL, 1, 0x0F) and (GL_ALWAYS, 0, 0xFF) for the stencil function. The readers compare one
// value that differs between the two sets, so a new entry must pick such a value.
std::vector<FixedStateCase> fixedStateCases()
{
    // Turning a capability on and off uses two different GL functions, so both have to be counted.
    const std::vector<std::string> switches = {"glEnable", "glDisable"};
    return {
        {"depth test", switches, [](bool on) { GL::enableDepthTest(on); }, [](bool on) { glSwitch(GL_DEPTH_TEST, on); },
         [] { return glEnabled(GL_DEPTH_TEST); }, [] { return GL::isDepthTestEnabled(); }},
        {"depth writes",
         {"glDepthMask"},
         [](bool on) { GL::depthMask(on); },
         [](bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); },
         [] {
             GLboolean write = GL_FALSE;
             glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
             return write == GL_TRUE;
         },
         [] { return GL::isDepthWriteEnabled(); }},
        {"scissor test", switches, [](bool on) { GL::enableScissorTest(on); },
         [](bool on) { glSwitch(GL_SCISSOR_TEST, on); }, [] { return glEnabled(GL_SCISSOR_TEST); }, nullptr},
        {"stencil test", switches, [](bool on) { GL::enableStencilTest(on); },
         [](bool on) { glSwitch(GL_STENCIL_TEST, on); }, [] { return glEnabled(GL_STENCIL_TEST); },
         [] { return GL::getStencilState().enabled; }},
        {"stencil function",
         {"glStencilFunc"},
         [](bool on) { on ? GL::stencilFunc(GL_EQUAL, 1, 0x0F) : GL::stencilFunc(GL_ALWAYS, 0, 0xFF); },
         [](bool on) { on ? glStencilFunc(GL_EQUAL, 1, 0x0F) : glStencilFunc(GL_ALWAYS, 0, 0xFF); },
         [] { return glInteger(GL_STENCIL_FUNC) == GL_EQUAL; },
         [] { return GL::getStencilState().func == GL_EQUAL; }},
        {"stencil operations",
         {"glStencilOp"},
         [](bool on) { on ? GL::stencilOp(GL_REPLACE, GL_KEEP, GL_ZERO) : GL::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP); },
         [](bool on) { on ? glStencilOp(GL_REPLACE, GL_KEEP, GL_ZERO) : glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP); },
         [] { return glInteger(GL_STENCIL_FAIL) == GL_REPLACE; },
         [] { return GL::getStencilState().fail == GL_REPLACE; }},
        {"stencil write mask",
         {"glStencilMask"},
         [](bool on) { GL::stencilMask(on ? 0x0Fu : 0xFFu); },
         [](bool on) { glStencilMask(on ? 0x0Fu : 0xFFu); },
         [] { return glInteger(GL_STENCIL_WRITEMASK) == 0x0F; },
         [] { return GL::getStencilState().writeMask == 0x0Fu; }},
        {"colour writes",
         {"glColorMask"},
         [](bool on) { GL::colorMask(on, on, on, true); },
         [](bool on) { glColorMask(on, on, on, GL_TRUE); },
         [] {
             // Red, green and blue are set from the same flag, so red answers for all three. Alpha
             // is on in both settings and could not tell them apart.
             GLboolean mask[4] = {};
             glGetBooleanv(GL_COLOR_WRITEMASK, mask);
             return mask[0] == GL_TRUE;
         },
         [] {
             bool mask[4] = {};
             GL::getColorMask(mask);
             return mask[0];
         }},
    };
}

size_t callsTo(const GlCallRecorder& calls, const std::vector<std::string>& names)
{
    size_t total = 0;
    for (const std::string& name : names)
        total += calls.count(name);
    return total;
}

TEST_F(GlStateCacheTest, FixedStateReachesGlWhenItChangesOrIsUnknown)
{
    for (const FixedStateCase& c : fixedStateCases()) {
        SCOPED_TRACE(c.name);
        // Makes the first request of each case reach GL whatever the cases or tests before it left
        // behind.
        GL::invalidateStateCache();
        GlCallRecorder calls;
        // Each setting is asked for twice: the first true and the first false reach GL, the
        // repeats are skipped, which gives the two calls expected below. GL is queried after every
        // step, so a wrongly skipped call shows as well.
        for (bool on : {true, true, false, false}) {
            c.setThroughCache(on);
            EXPECT_EQ(c.inGl(), on);
        }
        EXPECT_EQ(callsTo(calls, c.glCalls), 2u) << "each setting once";
        GL::invalidateStateCache();
        // GL is already off from the loop, yet the request has to go through, because after the
        // invalidation the cache cannot know that. It is the third call.
        c.setThroughCache(false);
        EXPECT_EQ(callsTo(calls, c.glCalls), 3u) << "unknown after invalidation";
    }
}

TEST_F(GlStateCacheTest, ReadingFixedStateTakesOverWhatGlHas)
{
    // A reader asks GL, so a change behind the cache's back is seen and the next request is not skipped.
    for (const FixedStateCase& c : fixedStateCases()) {
        // The scissor test is the entry without a reader.
        if (!c.readThroughCache)
            continue;
        SCOPED_TRACE(c.name);
        c.setThroughCache(true);
        // From here GL is off while the last request the cache saw was on.
        c.setBehindCache(false);
        EXPECT_FALSE(c.readThroughCache());
        GlCallRecorder calls;
        // The reader has to store what it found, not just return it. Otherwise the cache would
        // still hold on, skip this request, and leave GL off.
        c.setThroughCache(true);
        EXPECT_EQ(callsTo(calls, c.glCalls), 1u);
        EXPECT_TRUE(c.inGl());
        c.setThroughCache(false);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlStateCacheTest, StencilStateIsSetAndReadAsAWhole)
{
    // The three operations all differ, and so do the two masks (0x0F and 0xF0), so fields swapped
    // on the way to GL or back would be noticed.
    GL::StencilState unusual;
    unusual.enabled = true;
    unusual.func = GL::COMPARE_EQUAL;
    unusual.ref = 3;
    unusual.valueMask = 0x0F;
    unusual.fail = GL::STENCIL_OP_REPLACE;
    unusual.depthFail = GL::STENCIL_OP_ZERO;
    unusual.depthPass = GL::STENCIL_OP_KEEP;
    unusual.writeMask = 0xF0;
    // Taken before the change, so that the same function that sets the unusual state can also put
    // the old one back.
    const GL::StencilState before = GL::getStencilState();
    GL::setStencilState(unusual);

    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    // GL is asked with its own constants, which also checks that values such as COMPARE_EQUAL
    // arrive as the matching GL ones.
    EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(glInteger(GL_STENCIL_REF), 3);
    EXPECT_EQ(glInteger(GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(glInteger(GL_STENCIL_FAIL), GL_REPLACE);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_ZERO);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK), 0xF0);
    const GL::StencilState read = GL::getStencilState();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.func, unusual.func);
    EXPECT_EQ(read.ref, unusual.ref);
    EXPECT_EQ(read.valueMask, unusual.valueMask);
    EXPECT_EQ(read.fail, unusual.fail);
    EXPECT_EQ(read.depthFail, unusual.depthFail);
    EXPECT_EQ(read.depthPass, unusual.depthPass);
    EXPECT_EQ(read.writeMask, unusual.writeMask);

    GL::setStencilState(before);
    // These checks expect the test to be off and the function to be GL_ALWAYS, so they rely on
    // that having been the state when the test began.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_ALWAYS);
    // GL returns the mask as a signed integer, and a mask with all 32 bits set reads as -1. The
    // cast brings it back to the unsigned form stored in the state.
    EXPECT_EQ(static_cast<uint32_t>(glInteger(GL_STENCIL_WRITEMASK)), before.writeMask);
    EXPECT_EQ(GL::getStencilBits(), 8) << "the shared surface has a stencil buffer";
}

} // namespace
