/*
 * Tests the particle reader along its whole path: an editor's XML element becomes an options
 * table, and the table becomes a node. XmlOptions does the first step and
 * createNodeWithFlatBuffers the second, so a test can check the table in between or only the node
 * at the end. Three outcomes are told apart: a grouped particle system, a plain node with a
 * "missed" label, and no node. The last fixture test goes one step further and counts drawn
 * pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/ParticleSystemQuad.h"
#include "base/ObjectFactory.h"
#include "editor/NodeOptions_generated.h"
#include "editor/ParticleReader.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "platform/FileUtils.h"

using kite::Node;
using kite::ParticleSystem;
using kite::test::BuiltOptions;
using kite::test::XmlOptions;
using studio::ParticleReader;
namespace nt = kite::nodetree;

namespace {

class GlParticleReaderTest : public kite::test::NodeReaderDirectorFixture
{
protected:
    GlParticleReaderTest() : NodeReaderDirectorFixture("particle-reader", 64, 64) {}

    // A particle node's element; the blend function only when given.
    static std::string element(const std::string& path, const char* blend = "")
    {
        // The sprite reader turns this Type into resource type 1, so a 0 in the particle table
        // shows that the attribute had no effect. The path is pasted in unescaped and must not
        // hold characters special to XML.
        return R"(<AbstractNodeData Name="sparks" Tag="4"><Position X="20" Y="10" />)"
               R"(<FileData Type="MarkedSubImage" Path=")" +
               path + R"(" Plist="ignored.plist" />)" + blend + "</AbstractNodeData>";
    }

    ParticleReader* reader = ParticleReader::getInstance();
};

TEST_F(GlParticleReaderTest, ConversionReadsAFileAndTheDefaultBlend)
{
    XmlOptions converted(element("particles/fx/fire.plist").c_str(), reader);
    const auto* options = converted.as<nt::ParticleSystemOptions>();
    ASSERT_NE(options->fileNameData(), nullptr);
    EXPECT_EQ(options->fileNameData()->path()->str(), "particles/fx/fire.plist");
    // Always a file: the element's type is not read.
    EXPECT_EQ(options->fileNameData()->resourceType(), 0);
    ASSERT_NE(options->blendFunc(), nullptr);
    // The element has no BlendFunc, yet the table still gets one.
    EXPECT_EQ(options->blendFunc()->src(), 1);
    EXPECT_EQ(options->blendFunc()->dst(), 771);
}

TEST_F(GlParticleReaderTest, FileBecomesAGroupedSystemWithTheTablesBlend)
{
    XmlOptions converted(element("particles/fx/fire.plist", R"(<BlendFunc Src="770" Dst="1" />)").c_str(), reader);
    auto* particles = dynamic_cast<ParticleSystem*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getPositionType(), ParticleSystem::PositionType::GROUPED);
    // The file says (770, 771); the table wins.
    EXPECT_EQ(particles->getBlendFunc().src, 770u);
    // This is the check that tells table and file apart: src is 770 in both, but dst would be 771
    // had the file's value stayed.
    EXPECT_EQ(particles->getBlendFunc().dst, 1u);
    EXPECT_EQ(particles->getName(), "sparks");
    EXPECT_EQ(particles->getTag(), 4);
    EXPECT_FLOAT_EQ(particles->getPosition().x, 20.0f);
    EXPECT_TRUE(labelTexts(particles).empty());
}

TEST_F(GlParticleReaderTest, MissingFileIsAPlainNodeWithALabel)
{
    XmlOptions converted(element("particles/none.plist", R"(<BlendFunc Src="770" Dst="1" />)").c_str(), reader);
    Node* node = reader->createNodeWithFlatBuffers(converted.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<ParticleSystem*>(node), nullptr);
    EXPECT_EQ(node->getName(), "sparks");
    EXPECT_FLOAT_EQ(node->getPosition().x, 20.0f);
    // Comparing the whole vector also demands that there is exactly one label.
    EXPECT_EQ(labelTexts(node), std::vector<std::string>{"particles/none.plist missed"});
}

// The file exists but the particle class refuses it (emitter type 2, a particle count out of range).
TEST_F(GlParticleReaderTest, FileThatIsNoParticleSystemGivesNoNode)
{
    // Unlike a missing file, a refused one yields null instead of a labelled node, so callers have
    // to expect null.
    for (const char* path : {"particles/emitter2.plist", "particles/negative_max.plist"}) {
        XmlOptions converted(element(path).c_str(), reader);
        EXPECT_EQ(reader->createNodeWithFlatBuffers(converted.table()), nullptr) << path;
    }
}

TEST_F(GlParticleReaderTest, OtherResourceTypeIsAPlainNodeWithAnUnnamedLabel)
{
    BuiltOptions built;
    // Built by hand because the converter writes type 0 here. The path is one that loads elsewhere
    // in these tests, so the type 1 alone leads to the plain node. The 0 passed as an offset below
    // leaves that field out of the table.
    const auto file = nt::CreateResourceDataDirect(built.builder, "particles/fx/fire.plist", "", 1);
    const auto* table = built.finish(nt::CreateParticleSystemOptions(built.builder, 0, file));
    Node* node = reader->createNodeWithFlatBuffers(table);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<ParticleSystem*>(node), nullptr);
    EXPECT_EQ(labelTexts(node), std::vector<std::string>{" missed"});
}

// The system emits red 8-pixel particles upward from (30, 40) of the node; after a second's worth
// of updates some are on screen.
TEST_F(GlParticleReaderTest, ConvertedElementDraws)
{
    XmlOptions converted(R"(<AbstractNodeData Name="fire">
                              <FileData Path="particles/fx/fire.plist" />
                            </AbstractNodeData>)",
                         reader);
    auto* particles = dynamic_cast<ParticleSystem*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(particles, nullptr);
    // Ten steps of 0.1 make up the one second; drawing straight after creation would come before
    // the system has been updated.
    for (int i = 0; i < 10; ++i)
        particles->update(0.1f);
    const std::vector<unsigned char> pixels = draw(particles);
    int red = 0;
    // Four bytes per pixel, red first and blue third. The red threshold of 64 lets
    // half-transparent particles count, and the blue test keeps white or grey pixels out.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        red += pixels[i] > 64 && pixels[i + 2] == 0;
    // One 8 x 8 particle covers at most 64 pixels, so more than one has to show.
    EXPECT_GT(red, 8 * 8);
}

TEST(ParticleReaderRegistryTest, IsFoundByName)
{
    // The factory hands back the shared instance, not a new reader.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("ParticleReader"), ParticleReader::getInstance());
}

} // namespace
