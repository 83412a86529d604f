/*
 * Checks both halves of the audio reader: XML converted to an options table, and a ComAudio
 * component made from that table. Node handling is separate: the reader creates no node itself and
 * only applies the common properties to one it is given. Several table fields, such as the enabled
 * switch, are stored but not passed on to the component.
 */
#include <gtest/gtest.h>

#include <string>

#include "2d/Node.h"
#include "base/ObjectFactory.h"
#include "editor/ComAudio.h"
#include "editor/ComAudioReader.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "support/SceneGraphProbes.h"

namespace nt = kite::nodetree;
using studio::ComAudio;
using studio::ComAudioReader;

namespace {

class ComAudioReaderTest : public kite::test::SceneGraphTest
{
protected:
    ComAudioReader* reader = ComAudioReader::getInstance();
};

// Looks at the table alone, before a component exists. The enabled switch has no attribute in this
// XML and is stored as false; the component test shows that this does not disable the sound.
TEST_F(ComAudioReaderTest, ConvertsLoopVolumeNameAndFile)
{
    kite::test::XmlOptions converted(
        R"(<AbstractNodeData Name="bgm" Volume="0.8" Loop="True" ActionTag="5">
          <FileData Type="Normal" Path="audio/theme.ogg" Plist="unused.plist"/></AbstractNodeData>)",
        reader);
    const auto* options = converted.as<nt::ComAudioOptions>();
    EXPECT_EQ(options->name()->str(), "bgm");
    // Stored truncated toward zero: 0.8 becomes 0.
    EXPECT_EQ(options->volume(), 0);
    EXPECT_TRUE(options->loop());
    EXPECT_FALSE(options->enabled());
    ASSERT_NE(options->fileNameData(), nullptr);
    EXPECT_EQ(options->fileNameData()->path()->str(), "audio/theme.ogg");
    EXPECT_EQ(options->fileNameData()->plistFile()->str(), "unused.plist");
    // "Normal" becomes resource type 0, the type from which the component takes its file.
    EXPECT_EQ(options->fileNameData()->resourceType(), 0);
    ASSERT_NE(options->nodeOptions(), nullptr);
    EXPECT_EQ(options->nodeOptions()->actionTag(), 5);
}

// The volume is kept as an integer cut toward zero: "1.9" gives 1 and "-2.7" gives -2. Text that
// is no number gives 0 without an error, and "85" passes unchanged. Loop needs the exact text
// "True".
TEST_F(ComAudioReaderTest, VolumeAndLoopParsing)
{
    struct Case
    {
        const char* attributes;
        int volume;
        bool loop;
    };
    const Case cases[] = {
        {R"(Volume="1.9" Loop="true")", 1, false},
        {R"(Volume="-2.7" Loop="False")", -2, false},
        {R"(Volume="loud")", 0, false},
        {R"(Volume="85")", 85, false},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<AbstractNodeData ") + c.attributes + "/>";
        kite::test::XmlOptions converted(xml.c_str(), reader);
        const auto* options = converted.as<nt::ComAudioOptions>();
        EXPECT_EQ(options->volume(), c.volume) << c.attributes;
        EXPECT_EQ(options->loop(), c.loop) << c.attributes;
        // Without a FileData element the file reads as an empty path.
        ASSERT_NE(options->fileNameData(), nullptr);
        EXPECT_EQ(options->fileNameData()->path()->str(), "");
    }
}

// FileData has no Type attribute here and its path is still taken, so a missing type counts as a
// plain file.
TEST_F(ComAudioReaderTest, ComponentTakesFileLoopAndNameOnly)
{
    kite::test::XmlOptions converted(
        R"(<AbstractNodeData Name="bgm" Volume="0.8" Loop="True"><FileData Path="audio/theme.ogg"/></AbstractNodeData>)",
        reader);
    ComAudio* audio = reader->createComAudioWithFlatBuffers(converted.table());
    ASSERT_NE(audio, nullptr);
    // A C string, so EXPECT_STREQ is needed; EXPECT_EQ would compare the pointers.
    EXPECT_STREQ(audio->getFile(), "audio/theme.ogg");
    EXPECT_TRUE(audio->isLoop());
    EXPECT_EQ(audio->getName(), "bgm");
    // The table's enabled switch (always false) is not applied.
    EXPECT_TRUE(audio->isEnabled());
}

// The table is built by hand with the path that works above, so resource type 1 alone accounts for
// the empty file name.
TEST_F(ComAudioReaderTest, OnlyAPlainFileIsTaken)
{
    kite::test::BuiltOptions built;
    const auto path = built.builder.CreateString("audio/theme.ogg");
    const auto file = nt::CreateResourceData(built.builder, path, 0, 1);
    // Loop is switched on so that the last check can show the rest of the table is still read when
    // the file is refused.
    const flatbuffers::Table* table =
        built.finish(nt::CreateComAudioOptions(built.builder, 0, 0, false, true, 0, file));
    ComAudio* audio = reader->createComAudioWithFlatBuffers(table);
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "");
    EXPECT_TRUE(audio->isLoop());
}

TEST_F(ComAudioReaderTest, TheNodeIsTheLoadersWithTheCommonProperties)
{
    kite::test::XmlOptions converted(
        R"(<AbstractNodeData Name="bgm" Tag="3"><Position X="10" Y="20"/>
        </AbstractNodeData>)",
        reader);
    // Null is the expected answer here, not a failure. Callers have to bring their own node, as
    // the next lines do, and must not use this result unchecked.
    EXPECT_EQ(reader->createNodeWithFlatBuffers(converted.table()), nullptr);
    kite::Node* node = kite::Node::create();
    reader->setPropsWithFlatBuffers(node, converted.table());
    EXPECT_EQ(node->getName(), "bgm");
    EXPECT_EQ(node->getTag(), 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    EXPECT_FLOAT_EQ(node->getPositionY(), 20);
}

// Looking the reader up by name gives null, so code that finds readers through the factory has to
// reach this one by getInstance().
TEST_F(ComAudioReaderTest, IsNotRegisteredByName)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("ComAudioReader"), nullptr);
}

} // namespace
