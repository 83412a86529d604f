/*
 * Checks where an image view takes its picture, nine-slice insets and size from. A table of cases
 * loads the same entries from JSON and from the binary container; the forms agree on the picture,
 * but fall back to different insets when the keys are missing. The remaining tests create nodes
 * from options tables, either stored ones or one converted from XML, where the size comes from the
 * nine-slice size if that is enabled and otherwise from the common options.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ObjectFactory.h"
#include "editor/ImageViewReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/ImageView.h"

using kite::Rect;
using kite::Size;
using kite::ui::ImageView;
using studio::ImageViewReader;

namespace {

class GlImageViewReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlImageViewReaderTest() : HeadlessDirectorFixture("image-view-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        studio::WidgetReader::setLayoutFolder(kite::test::layoutFixturePath(""));
        kite::FileUtils::getInstance()->addSearchPath(kite::test::layoutFixturePath(""));
    }
    void TearDown() override
    {
        // Clears the static folder while the base fixture is still up, so that later suites start
        // without it.
        studio::WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }

    ImageViewReader* reader = ImageViewReader::getInstance();
};

// Marks a size that is not checked. Only the width is compared with it, and no real width is
// negative.
constexpr float kAny = -1.0f;

struct ImageViewCase
{
    const char* name;
    bool container;
    const char* source;
    bool scale9;
    // Compared only when scale9 is true; the other rows carry a zero rectangle as filler.
    Rect capInsets;
    // kAny: the size is left to the common keys.
    Size size;
    // The size of the picture itself, which stretching leaves alone: JsonFull ends as a 100 by 50
    // widget and still expects 240 by 32 here.
    Size rendered;
};

KITE_PRINT_CASE_BY_NAME(ImageViewCase)

const Size kDigits(240, 32);

const ImageViewCase kImageViewCases[] = {
    {"JsonEmptyPath", false, "empty_path", false, Rect::ZERO, Size(kAny, kAny), Size::ZERO},
    {"ContainerEmptyPath", true, "empty_path", false, Rect::ZERO, Size(kAny, kAny), Size::ZERO},
    // JSON's missing nine-slice width is 80, and its missing inset sizes 1.
    {"JsonScale9NoWidth", false, "scale9_no_width", true, Rect(0, 0, 1, 1), Size(80, 20), kDigits},
    {"ContainerScale9NoWidth", true, "scale9_no_width", true, Rect::ZERO, Size(kAny, kAny), kDigits},
    {"JsonFull", false, "full", true, Rect(1, 2, 3, 4), Size(100, 50), kDigits},
    {"ContainerFull", true, "full", true, Rect(1, 2, 3, 4), Size(kAny, kAny), kDigits},
};

class GlImageViewReaderFormsTest : public GlImageViewReaderTest, public ::testing::WithParamInterface<ImageViewCase>
{
};

TEST_P(GlImageViewReaderFormsTest, ReadsImageNineSliceAndSize)
{
    const ImageViewCase& c = GetParam();
    ImageView* image = ImageView::create();
    if (c.container) {
        kite::test::ContainerCases cases("imageview.csb");
        reader->setPropsFromBinary(image, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("imageview.json");
        reader->setPropsFromJsonDictionary(image, cases[c.source]);
    }
    EXPECT_EQ(image->isScale9Enabled(), c.scale9);
    if (c.scale9) {
        EXPECT_TRUE(image->getCapInsets().equals(c.capInsets));
    }
    if (c.size.width != kAny) {
        EXPECT_EQ(image->getContentSize(), c.size);
    }
    EXPECT_EQ(image->getVirtualRendererSize(), c.rendered);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlImageViewReaderFormsTest, ::testing::ValuesIn(kImageViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlImageViewReaderTest, OptionsTableSizeComesFromNineSliceOrTheCommonOptions)
{
    // The fixture class runs the FlatBuffers verifier over the bytes before the reader sees them.
    kite::test::OptionsTable<kite::nodetree::ImageViewOptions> sized("imageview_sized.bin");
    auto* plain = dynamic_cast<ImageView*>(reader->createNodeWithFlatBuffers(sized.table()));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isScale9Enabled());
    // Differs from the picture's 240 by 32, so the size must have come from the table.
    EXPECT_EQ(plain->getContentSize(), Size(70, 30));
    EXPECT_EQ(plain->getVirtualRendererSize(), kDigits);

    kite::test::OptionsTable<kite::nodetree::ImageViewOptions> scale9("imageview_scale9.bin");
    auto* sliced = dynamic_cast<ImageView*>(reader->createNodeWithFlatBuffers(scale9.table()));
    ASSERT_NE(sliced, nullptr);
    EXPECT_TRUE(sliced->isScale9Enabled());
    EXPECT_FALSE(sliced->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(sliced->getContentSize(), Size(100, 50));
    EXPECT_TRUE(sliced->getCapInsets().equals(Rect(1, 2, 3, 4)));
}

TEST_F(GlImageViewReaderTest, XmlNineSliceSizeAndImage)
{
    kite::test::ConvertedXml converted("imageview.xml", reader);
    const auto* options = reinterpret_cast<const kite::nodetree::ImageViewOptions*>(converted.table());
    EXPECT_TRUE(options->scale9Enable());
    // Struct fields are returned as pointers and are null when the table does not store them, so
    // the test stops here before reading through one.
    ASSERT_NE(options->scale9Size(), nullptr);
    EXPECT_EQ(options->scale9Size()->width(), 60);
    EXPECT_EQ(options->scale9Size()->height(), 40);
    ASSERT_NE(options->capInsets(), nullptr);
    EXPECT_EQ(options->capInsets()->y(), 2);
    EXPECT_EQ(options->fileNameData()->path()->str(), "digits.png");

    // Reads back the table that the same reader wrote, so a field stored in one place and looked
    // up in another would show.
    auto* image = dynamic_cast<ImageView*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getName(), "img");
    EXPECT_EQ(image->getContentSize(), Size(60, 40));
    EXPECT_TRUE(image->getCapInsets().equals(Rect(1, 2, 3, 4)));
}

TEST_F(GlImageViewReaderTest, IsRegisteredByName)
{
    // Compares pointers: the factory has to return the shared instance, not a new reader.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("ImageViewReader"), reader);
}

} // namespace
