/*
 * Takes a reader from the object factory by name, has it turn a small XML element into a
 * flatbuffer, then runs its check on the result. One element serves all the listed names, so it
 * mixes keys of several widgets. The check sees the buffer whole, then eight bytes short, then
 * with no table.
 */
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

#include <string>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"

namespace {

// Every reader registered by name checks a table as the one it reads: its own conversion of an
// editor element passes, and the same bytes cut short fail instead of being read past their end.
class ReaderOptionsCheckTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ReaderOptionsCheckTest, OwnTablePassesAndCutTableFails)
{
    auto* reader =
        dynamic_cast<studio::NodeReaderProtocol*>(kite::ObjectFactory::getInstance()->createObject(GetParam()));
    // The cast gives null for an unknown name or an object of another kind; stopping here keeps
    // the calls below off a null reader.
    ASSERT_NE(reader, nullptr) << GetParam();

    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(R"(<AbstractNodeData Name="node" Tag="3" LabelText="text" FontSize="12">
                                  <Size X="40" Y="20" />
                                </AbstractNodeData>)"),
              tinyxml2::XML_SUCCESS);
    flatbuffers::FlatBufferBuilder builder;
    // Finish writes the root offset that GetRoot follows. The bytes stay in the builder's memory,
    // so the builder must outlive both pointers.
    builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    const uint8_t* bytes = builder.GetBufferPointer();
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(bytes);

    flatbuffers::Verifier whole(bytes, builder.GetSize());
    EXPECT_TRUE(reader->verifyOptions(whole, table));

    // Only the stated size shrinks; the memory is still there, so the refusal has to come from the
    // bounds check.
    flatbuffers::Verifier cut(bytes, builder.GetSize() - 8);
    EXPECT_FALSE(reader->verifyOptions(cut, table));

    flatbuffers::Verifier any(bytes, builder.GetSize());
    EXPECT_FALSE(reader->verifyOptions(any, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderOptionsCheckTest,
                         ::testing::Values("WidgetReader", "LayoutReader", "ScrollViewReader", "ListViewReader",
                                           "PageViewReader", "TextReader", "TextFieldReader", "TextAtlasReader",
                                           "TextBMFontReader", "ButtonReader", "CheckBoxReader", "SliderReader",
                                           "LoadingBarReader", "ImageViewReader", "NodeReader", "SingleNodeReader",
                                           "SpriteReader", "ParticleReader", "GameMapReader", "Node3DReader",
                                           "UserCameraReader", "ArmatureNodeReader"));

} // namespace
