/*
 * Checks the configuration dictionary in its two stages: build facts are there from the start, and
 * graphics facts appear once they are set by hand or gathered from a live context. Setting them by
 * hand lets extension strings be tested without a GPU. The same facts are read through typed
 * getters and through string keys. The instance is shared, so it is destroyed after each test, and
 * within the extension table after each case.
 */
#include <gtest/gtest.h>

#include "base/Configuration.h"
#include "support/GlTestFixture.h"

using namespace kite;

namespace {

class ConfigurationTest : public ::testing::Test
{
protected:
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, BuildFactsAndDefaultsBeforeGpuFacts)
{
    Configuration* conf = Configuration::getInstance();
    EXPECT_EQ(conf->getValue("kite.version").asString(), "Kite 3.6");
    EXPECT_EQ(std::string(kiteVersion()), "Kite 3.6");
    EXPECT_EQ(conf->getValue("kite.build_type").asString(), "RELEASE");
    EXPECT_TRUE(conf->getValue("kite.compiled_with_gl_state_cache").asBool());
    // The type is checked as well, because a false value alone would not show that the entry is
    // stored as a boolean.
    EXPECT_EQ(conf->getValue("kite.compiled_with_profiler").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(conf->getValue("kite.compiled_with_profiler").asBool());

    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_FALSE(conf->supportsNPOT());
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_FALSE(conf->supportsS3TC());
    EXPECT_FALSE(conf->supportsShareableVAO());
    // No graphics facts have been set yet, so the key is absent and the caller's default comes
    // back.
    EXPECT_EQ(conf->getValue("gl.vendor", Value("none")).asString(), "none");
    // The director's keys are never stored: callers get their defaults back.
    EXPECT_EQ(conf->getValue("kite.fps", Value(60)).asInt(), 60);
    EXPECT_EQ(conf->getMaxSupportDirLightInShader(), 1);
}

TEST_F(ConfigurationTest, ExtensionTable)
{
    struct Case
    {
        const char* extensions;
        bool s3tc, pvrtc, atitc, bgra, discard, vao;
    };
    // Either the OES or the APPLE name is enough for vertex array objects. The flags follow the
    // field order: s3tc, pvrtc, atitc, bgra, discard, vao.
    const Case cases[] = {
        {"", false, false, false, false, false, false},
        {"GL_EXT_texture_compression_s3tc GL_OES_vertex_array_object", true, false, false, false, false, true},
        {"GL_APPLE_vertex_array_object GL_EXT_discard_framebuffer", false, false, false, false, true, true},
        {"GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA8888 GL_AMD_compressed_ATC_texture", false, true,
         true, true, false, false},
    };
    for (const Case& c : cases) {
        // Fetched anew in each pass, since the end of the loop body destroys the instance and the
        // old pointer must not be used again.
        Configuration* conf = Configuration::getInstance();
        conf->setGPUFacts("v", "r", "1.0", c.extensions, 2048, 8, 4);
        EXPECT_EQ(conf->supportsS3TC(), c.s3tc) << c.extensions;
        EXPECT_EQ(conf->supportsPVRTC(), c.pvrtc) << c.extensions;
        EXPECT_EQ(conf->supportsATITC(), c.atitc) << c.extensions;
        EXPECT_EQ(conf->supportsBGRA8888(), c.bgra) << c.extensions;
        EXPECT_EQ(conf->supportsDiscardFramebuffer(), c.discard) << c.extensions;
        EXPECT_EQ(conf->supportsShareableVAO(), c.vao) << c.extensions;
        // The getter and the dictionary entry must agree, as callers may use either.
        EXPECT_EQ(conf->getValue("gl.supports_vertex_array_object").asBool(), c.vao);
        // This and the next check do not depend on the extension string: NPOT textures count as
        // supported and ETC as unsupported even in the row with no extensions.
        EXPECT_TRUE(conf->supportsNPOT());
        EXPECT_FALSE(conf->supportsETC());
        EXPECT_EQ(conf->getValue("gl.max_texture_size").asInt(), 2048);
        Configuration::destroyInstance();
    }
}

TEST_F(ConfigurationTest, BufferMappingFollowsItsExtension)
{
    Configuration* conf = Configuration::getInstance();
    EXPECT_FALSE(conf->supportsMapBuffer());
    conf->setGPUFacts("v", "r", "1.0", "GL_OES_vertex_array_object GL_OES_mapbuffer", 1024, 8, 0);
    EXPECT_TRUE(conf->supportsMapBuffer());
    // A second call replaces the earlier facts instead of adding to them. The vertex array name
    // stays in both strings, so only the missing buffer name can change the answer.
    conf->setGPUFacts("v", "r", "1.0", "GL_OES_vertex_array_object", 1024, 8, 0);
    EXPECT_FALSE(conf->supportsMapBuffer());
}

TEST_F(ConfigurationTest, NoExtensionStringMeansNoExtensions)
{
    Configuration* conf = Configuration::getInstance();
    conf->setGPUFacts("v", "r", "1.0", nullptr, 1024, 8, 0);
    // A plain substring search finds an empty name in any string, so false here shows that a null
    // extension string is treated as having nothing to search.
    EXPECT_FALSE(conf->checkForGLExtension(""));
    EXPECT_FALSE(conf->supportsShareableVAO());
}

TEST_F(ConfigurationTest, InfoDescribesTheDictionary)
{
    std::string info = Configuration::getInstance()->getInfo();
    EXPECT_NE(info.find("kite.version: Kite 3.6\n"), std::string::npos) << info;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(info.rfind("\n{\n", 0), 0u);
}

// Runs against a real context from the GL fixture, unlike the tests above, which supply made-up
// facts.
class GlConfigurationTest : public test::GlTestFixture
{
protected:
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(GlConfigurationTest, GathersFactsFromTheContext)
{
    Configuration* conf = Configuration::getInstance();
    conf->gatherGPUInfo();
    // The actual limits depend on the driver, so only lower bounds are checked here.
    EXPECT_GE(conf->getMaxTextureSize(), 64);
    EXPECT_GE(conf->getMaxTextureUnits(), 8);
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_FALSE(conf->supportsETC());
    EXPECT_FALSE(conf->getValue("gl.vendor").asString().empty());
    EXPECT_NE(conf->getValue("gl.version").asString().find("OpenGL ES"), std::string::npos);
}

} // namespace
