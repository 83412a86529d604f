/*
 * Tests the reader for nodes that stand for another project file. The conversion cases check how
 * the file's path is turned into the name of its binary form and how the action speed is read. The
 * fixture test shows the split of work: the reader creates nothing but sets the common properties
 * on a node it is given. The last two tests cover table verification and the lookup by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "2d/Node.h"
#include "base/ObjectFactory.h"
#include "editor/NodeOptions_generated.h"
#include "editor/ProjectNodeReader.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "support/PrintCase.h"

using kite::Node;
using kite::test::BuiltOptions;
using kite::test::XmlOptions;
using studio::ProjectNodeReader;
namespace nt = kite::nodetree;

namespace {

struct ConversionCase
{
    // Becomes the last part of the gtest name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* xml;
    // The path with its extension replaced by .csb, or with .csb appended if it has none:
    // "ui/box.xml" gives "ui/box.csb", "box" gives "box.csb".
    const char* fileName;
    // A missing speed attribute reads as 1, while one that is not a number, such as "x", reads as
    // 0.
    float speed;
};

KITE_PRINT_CASE_BY_NAME(ConversionCase)

const ConversionCase kConversionCases[] = {
    {"ProjectFileAndSpeed",
     R"(<AbstractNodeData Name="box" InnerActionSpeed="2.5"><FileData Type="Normal" Path="ui/box.xml" /></AbstractNodeData>)",
     "ui/box.csb", 2.5f},
    {"NoExtension", R"(<AbstractNodeData Name="box"><FileData Path="box" /></AbstractNodeData>)", "box.csb", 1.0f},
    // Only a dot in the file's own name starts its extension.
    {"DotInAFolder", R"(<AbstractNodeData Name="box"><FileData Path="v1.2/box" /></AbstractNodeData>)", "v1.2/box.csb",
     1.0f},
    {"ParentFolder", R"(<AbstractNodeData Name="box"><FileData Path="../box.csd" /></AbstractNodeData>)", "../box.csb",
     1.0f},
    {"NoFile", R"(<AbstractNodeData Name="box" InnerActionSpeed="x" />)", ".csb", 0.0f},
};

class ProjectNodeReaderConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(ProjectNodeReaderConversionTest, Converts)
{
    const ConversionCase& c = GetParam();
    XmlOptions converted(c.xml, ProjectNodeReader::getInstance());
    const auto* options = converted.as<nt::ProjectNodeOptions>();
    // Can be read without a null check because the field is written even for an element with no
    // FileData, as plain ".csb".
    EXPECT_EQ(options->fileName()->str(), c.fileName);
    EXPECT_FLOAT_EQ(options->innerActionSpeed(), c.speed);
    ASSERT_NE(options->nodeOptions(), nullptr);
    EXPECT_EQ(options->nodeOptions()->name()->str(), "box");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectNodeReaderConversionTest, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

class GlProjectNodeReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlProjectNodeReaderTest() : HeadlessDirectorFixture("project-node-reader", 32, 32) {}

    ProjectNodeReader* reader = ProjectNodeReader::getInstance();
};

// The loader opens the nested file itself; the reader only applies the common properties.
TEST_F(GlProjectNodeReaderTest, MakesNoNodeAndAppliesTheCommonProperties)
{
    XmlOptions converted(R"(<AbstractNodeData Name="nested" Tag="8"><Position X="5" Y="6" />
                              <FileData Path="ui/box.xml" /></AbstractNodeData>)",
                         reader);
    EXPECT_EQ(reader->createNodeWithFlatBuffers(converted.table()), nullptr);
    // Stands in for the node the loader would have made from the nested file.
    Node* node = Node::create();
    reader->setPropsWithFlatBuffers(node, converted.table());
    EXPECT_EQ(node->getName(), "nested");
    EXPECT_EQ(node->getTag(), 8);
    EXPECT_FLOAT_EQ(node->getPosition().y, 6.0f);
}

TEST(ProjectNodeReaderTableTest, FileNameIsRequired)
{
    BuiltOptions built;
    nt::ProjectNodeOptionsBuilder options(built.builder);
    // The speed is the one field written, so the table is well formed except for the missing file
    // name.
    options.add_innerActionSpeed(2.0f);
    // Finish would insist on the required field; the bytes are what a hostile file can hold.
    const auto offset = flatbuffers::Offset<nt::ProjectNodeOptions>(options.fbb_.EndTable(options.start_));
    const flatbuffers::Table* table = built.finish(offset);
    // The verifier needs the finished bytes, so it is made after finish().
    flatbuffers::Verifier verifier(built.builder.GetBufferPointer(), built.builder.GetSize());
    // An absent string field reads as null, so verification has to refuse the table before
    // fileName() is used.
    EXPECT_FALSE(ProjectNodeReader::getInstance()->verifyOptions(verifier, table));
}

TEST(ProjectNodeReaderTableTest, IsNotKnownToTheFactory)
{
    // The particle and sprite readers are found this way; this one has to be reached through
    // getInstance().
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("ProjectNodeReader"), nullptr);
}

} // namespace
