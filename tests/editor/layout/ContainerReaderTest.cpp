/*
 * Checks how the panel, scroll, list and page readers fill their containers. A table of cases
 * drives the JSON and binary container forms: a Kind picks the widget and its matching reader, one
 * named entry is loaded, and the result is compared with fixed values or with an untouched widget
 * of the same class. The other tests mostly follow the node-tree route, where XML or a hand-built
 * options table becomes a node, and cover sizes, list directions and images that cannot be found.
 * The serializer's sheet list and the layout folder are shared state, so tests that change them
 * have to mind what they leave behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/LayoutReader.h"
#include "editor/ListViewReader.h"
#include "editor/PageViewReader.h"
#include "editor/ScrollViewReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

using kite::Color3B;
using kite::Size;
using kite::Vec2;
using kite::ui::Layout;
using kite::ui::ListView;
using kite::ui::ScrollView;
using kite::ui::Widget;
namespace nt = kite::nodetree;

namespace {

class GlContainerReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlContainerReaderTest() : HeadlessDirectorFixture("container-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // Only the layout folder is set for every test. The test that needs the fixture folder as
        // a search path adds it itself.
        studio::WidgetReader::setLayoutFolder(kite::test::layoutFixturePath(""));
    }
    void TearDown() override
    {
        studio::WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }
    // The texts of the "missed" labels a node-tree load left on the container.
    static std::vector<std::string> labels(kite::Node* node)
    {
        std::vector<std::string> texts;
        // The cast gives null for children that are not labels, so they are skipped. A node
        // without labels yields an empty list, which the callers compare like any other.
        for (kite::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<kite::Label*>(child))
                texts.push_back(label->getString());
        return texts;
    }
};

// One value selects both the widget in make and the reader in readerOf, so a case cannot pair a
// widget with the wrong reader. A new kind needs a branch in both.
enum class Kind
{
    Panel,
    Scroll,
    List,
    Page
};

// Returns the common base class, so the test body can treat the four kinds alike. Panel breaks out
// to the final return, and with no default branch a compiler that warns about switches can point
// out a kind that was not handled.
Layout* make(Kind kind)
{
    switch (kind) {
    case Kind::Scroll:
        return ScrollView::create();
    case Kind::List:
        return ListView::create();
    case Kind::Page:
        return kite::ui::PageView::create();
    case Kind::Panel:
        break;
    }
    return Layout::create();
}

// Hands out the shared instance of each reader, so the caller has nothing to release. Its branches
// mirror those of make.
studio::WidgetReader* readerOf(Kind kind)
{
    switch (kind) {
    case Kind::Scroll:
        return studio::ScrollViewReader::getInstance();
    case Kind::List:
        return studio::ListViewReader::getInstance();
    case Kind::Page:
        return studio::PageViewReader::getInstance();
    case Kind::Panel:
        break;
    }
    return studio::LayoutReader::getInstance();
}

// Works as a marker because no int field in the table expects a negative value.
constexpr int kOwn = -1;

// One load and what it should produce. The source names an entry in containers.csb when container
// is true, otherwise in containers.json.
struct ContainerCase
{
    const char* name;
    Kind kind;
    bool container;
    const char* source;
    Color3B background;
    // kOwn: what a new widget of the class has.
    int colorType;
    // An int and not a byte, so that it can hold kOwn: as a uint8_t, -1 would become 255, which is
    // a valid opacity.
    int opacity;
    // Has no skip value and is compared in every row, so a row without vector keys still has to
    // state what the form falls back to.
    Vec2 vector;
    int layoutType;
    // An int with three states: false and true convert to 0 and 1, and kOwn asks for the class's
    // own setting.
    int clipping;
    // True when the entry also stores a gradient, a background image and a size. Those are checked
    // against one set of values written in the test body, so every such entry must store the same
    // ones.
    bool image;
    // Scroll and list views only; kOwn skips.
    int direction;
    // Unlike the direction, this has no skip value: a scroll or list row must give the exact size,
    // even when it is 0 by 0.
    Size inner;
    int gravity;
    float margin;
};

KITE_PRINT_CASE_BY_NAME(ContainerCase)

const Color3B kPanelBackground(10, 20, 30);
const Vec2 kPanelVector(0.5f, 1.0f);
// What a JSON entry without vector keys ends up with. Container entries without them give a zero
// vector instead, so the two forms need separate expectations.
const Vec2 kJsonVector(0.0f, -0.5f);

// Full entries come in pairs, one row per form, with equal expectations. The bare entries are
// where the forms differ: ListJsonBare expects an inner size of 200 by 200 and layout type 2,
// while ListContainerBare expects 0 by 0 and layout type 0.
const ContainerCase kContainerCases[] = {
    {"PanelJson", Kind::Panel, false, "panel", kPanelBackground, 2, 77, kPanelVector, 1, true, true, kOwn, {}, kOwn, 0},
    {"PanelContainer",
     Kind::Panel,
     true,
     "panel",
     kPanelBackground,
     2,
     77,
     kPanelVector,
     1,
     true,
     true,
     kOwn,
     {},
     kOwn,
     0},
    // "direction" 1.9 scrolls vertically in both forms.
    {"ScrollJson", Kind::Scroll, false, "scroll", kPanelBackground, 2, 77, kPanelVector, 1, true, true, 1,
     Size(300, 400), kOwn, 0},
    {"ScrollContainer", Kind::Scroll, true, "scroll", kPanelBackground, 2, 77, kPanelVector, 1, true, true, 1,
     Size(300, 400), kOwn, 0},
    {"ListJson", Kind::List, false, "list", kPanelBackground, 2, 77, kPanelVector, 1, true, true, 1, Size(300, 400), 2,
     12},
    {"ListContainer", Kind::List, true, "list", kPanelBackground, 2, 77, kPanelVector, 1, true, true, 1, Size(300, 400),
     2, 12},
    // Without keys a JSON container gets its class's colours, solid at opacity 100.
    {"PanelJsonBare",
     Kind::Panel,
     false,
     "bare",
     Color3B(150, 200, 255),
     1,
     100,
     kJsonVector,
     0,
     false,
     false,
     kOwn,
     {},
     kOwn,
     0},
    {"PageJsonBare",
     Kind::Page,
     false,
     "bare",
     Color3B(150, 150, 100),
     1,
     100,
     kJsonVector,
     0,
     false,
     false,
     kOwn,
     {},
     kOwn,
     0},
    {"ScrollJsonBare", Kind::Scroll, false, "bare", Color3B(255, 150, 100), 1, 100, kJsonVector, 0, false, false, 1,
     Size(200, 200), kOwn, 0},
    // A list view lays its items out along its direction: horizontal here.
    {"ListJsonBare", Kind::List, false, "bare", Color3B(150, 150, 255), 1, 100, kJsonVector, 2, false, false, 2,
     Size(200, 200), 3, 0},
    // A binary one gets black and keeps its colour type and clipping; an absent inner size is 0 by 0.
    {"ListContainerBare", Kind::List, true, "bare", Color3B(0, 0, 0), kOwn, kOwn, Vec2::ZERO, 0, kOwn, false, kOwn,
     Size(0, 0), kOwn, 0},
    {"ScrollContainerBare", Kind::Scroll, true, "bare", Color3B(0, 0, 0), kOwn, kOwn, Vec2::ZERO, 0, kOwn, false, kOwn,
     Size(0, 0), kOwn, 0},
};

class GlContainerReaderFormsTest : public GlContainerReaderTest, public ::testing::WithParamInterface<ContainerCase>
{
};

TEST_P(GlContainerReaderFormsTest, ReadsTheBackgroundAndScrollingOfEachForm)
{
    const ContainerCase& c = GetParam();
    Layout* layout = make(c.kind);
    // Never loaded, so it supplies the class's own values for kOwn. Reading them at run time keeps
    // the rows valid when a widget's defaults change.
    Layout* fresh = make(c.kind);
    if (c.container) {
        kite::test::ContainerCases cases("containers.csb");
        // The node is read through the loader that parsed it. Both belong to cases, which must
        // stay alive until the call returns.
        readerOf(c.kind)->setPropsFromBinary(layout, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("containers.json");
        readerOf(c.kind)->setPropsFromJsonDictionary(layout, cases[c.source]);
    }

    EXPECT_EQ(layout->getBackGroundColor(), c.background);
    EXPECT_EQ(static_cast<int>(layout->getBackGroundColorType()),
              c.colorType == kOwn ? static_cast<int>(fresh->getBackGroundColorType()) : c.colorType);
    EXPECT_EQ(layout->getBackGroundColorOpacity(),
              c.opacity == kOwn ? fresh->getBackGroundColorOpacity() : static_cast<uint8_t>(c.opacity));
    EXPECT_FLOAT_EQ(layout->getBackGroundColorVector().x, c.vector.x);
    EXPECT_FLOAT_EQ(layout->getBackGroundColorVector().y, c.vector.y);
    EXPECT_EQ(static_cast<int>(layout->getLayoutType()), c.layoutType);
    // The kOwn test has to come first, because -1 is also non-zero and would otherwise read as
    // clipping on.
    EXPECT_EQ(layout->isClippingEnabled(), c.clipping == kOwn ? fresh->isClippingEnabled() : c.clipping != 0);
    if (c.image) {
        // The channels all differ between the two colours, so a swapped start and end, or swapped
        // channels, would show.
        EXPECT_EQ(layout->getBackGroundStartColor(), Color3B(1, 2, 3));
        EXPECT_EQ(layout->getBackGroundEndColor(), Color3B(4, 5, 6));
        EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(1, 1));
        EXPECT_EQ(layout->getBackGroundImageColor(), Color3B(200, 100, 50));
        EXPECT_EQ(layout->getBackGroundImageOpacity(), 99);
        EXPECT_EQ(layout->getContentSize(), Size(100, 80));
    }
    // List rows pass through this block and the next one, since a list view is also a scroll view.
    // Panel rows fail both casts and skip them.
    if (auto* scroll = dynamic_cast<ScrollView*>(layout)) {
        if (c.direction != kOwn) {
            EXPECT_EQ(static_cast<int>(scroll->getDirection()), c.direction);
        }
        EXPECT_EQ(scroll->getInnerContainerSize(), c.inner);
    }
    if (auto* list = dynamic_cast<ListView*>(layout)) {
        if (c.gravity != kOwn) {
            EXPECT_EQ(static_cast<int>(list->getGravity()), c.gravity);
        }
        EXPECT_FLOAT_EQ(list->getItemsMargin(), c.margin);
    }
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlContainerReaderFormsTest, ::testing::ValuesIn(kContainerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlContainerReaderTest, ABinaryImageNodeWithOnlyItsPathIsALocalFile)
{
    kite::test::ContainerCases cases("containers.csb");
    Layout* layout = Layout::create();
    studio::LayoutReader::getInstance()->setPropsFromBinary(layout, &cases.loader, cases["image_short"]);
    // A size of 1 by 1 shows that the file was really loaded; an image that was not found leaves a
    // size of zero, as the node-tree rows further down show.
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(1, 1));
}

TEST_F(GlContainerReaderTest, ListViewTextsSetDirectionAndGravity)
{
    auto* reader = studio::ListViewReader::getInstance();
    kite::test::ConvertedXml vertical("list_vertical.xml", reader);
    auto* list = dynamic_cast<ListView*>(reader->createNodeWithFlatBuffers(vertical.table()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::RIGHT);
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 7);
    EXPECT_TRUE(list->isBounceEnabled());
    // Larger than the 90 by 60 view below, and only in height, which fits the vertical direction.
    EXPECT_EQ(list->getInnerContainerSize(), Size(90, 500));
    EXPECT_EQ(list->getContentSize(), Size(90, 60));

    // A direction text the editor does not write changes neither.
    kite::test::ConvertedXml horizontal("list_horizontal.xml", reader);
    // Loads into an existing list instead of creating one, so that values set beforehand can be
    // seen to survive.
    ListView* other = ListView::create();
    other->setDirection(ScrollView::Direction::VERTICAL);
    other->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    reader->setPropsWithFlatBuffers(other, horizontal.table());
    EXPECT_EQ(other->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(other->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
}

TEST_F(GlContainerReaderTest, XmlNineSliceSizeOnlyWithNineSliceOn)
{
    auto* reader = studio::LayoutReader::getInstance();
    kite::test::ConvertedXml on("panel_scale9.xml", reader);
    kite::test::ConvertedXml off("panel_size.xml", reader);
    const auto* withNineSlice = reinterpret_cast<const nt::LayoutOptions*>(on.table());
    const auto* without = reinterpret_cast<const nt::LayoutOptions*>(off.table());
    ASSERT_NE(withNineSlice->scale9Size(), nullptr);
    EXPECT_FLOAT_EQ(withNineSlice->scale9Size()->width(), 50);
    // With nine-slice off the size is still written, as 0 by 0, so a null check cannot tell
    // whether the feature is on. The enable flag has to be read for that.
    ASSERT_NE(without->scale9Size(), nullptr);
    EXPECT_FLOAT_EQ(without->scale9Size()->width(), 0);
    EXPECT_FLOAT_EQ(without->scale9Size()->height(), 0);

    auto* layout = dynamic_cast<Layout*>(reader->createNodeWithFlatBuffers(on.table()));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_TRUE(layout->isBackGroundImageScale9Enabled());
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(9, 8, 7));
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 66);
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_FLOAT_EQ(layout->getBackGroundColorVector().y, 0.75f);
    EXPECT_EQ(layout->getBackGroundImageCapInsets().size, Size(4, 5));
    // The missing image leaves its label, yet the colours, clipping and insets above were still
    // applied: a failed image does not stop the rest of the load.
    EXPECT_EQ(labels(layout), std::vector<std::string>{"bg.png missed"});
}

// A panel options table built here, for what XML cannot say apart.
flatbuffers::Offset<nt::LayoutOptions> panelTable(flatbuffers::FlatBufferBuilder& b, const std::string& path,
                                                  const std::string& plist, int type, bool scale9)
{
    // Differs from the nine-slice size of 50 by 40 below, so the node's content size reveals which
    // of the two was used.
    const nt::FlatSize widgetSize(10, 10);
    // Strings and child tables are finished before the panel table is created, because FlatBuffers
    // does not allow one to be built while another table is open. Structs such as the sizes are
    // stored inline, so the address of a local is enough.
    const auto common =
        nt::CreateWidgetOptions(b, 0, 0, nullptr, 0, true, 255, 0, nullptr, nullptr, nullptr, nullptr, &widgetSize);
    const auto image = nt::CreateResourceData(b, b.CreateString(path), b.CreateString(plist), type);
    // Written whatever scale9 says, which leaves the flag alone to decide the size: 10 by 10 when
    // false, 50 by 40 when true.
    const nt::FlatSize scale9Size(50, 40);
    return nt::CreateLayoutOptions(b, common, image, false, nullptr, nullptr, nullptr, 0, 255, nullptr, nullptr,
                                   &scale9Size, scale9);
}

TEST_F(GlContainerReaderTest, NodeTreeImagesThatCannotBeFoundLeaveALabel)
{
    // With the fixture folder searched, a miss in the rows below is not just the result of an
    // unset path.
    kite::FileUtils::getInstance()->addSearchPath(kite::test::layoutFixturePath(""));
    const std::string sheet = kite::test::layoutFixturePath("sheet.plist");
    struct Row
    {
        const char* label;
        std::string path, plist;
        int type;
        // Each text is a name followed by " missed". For a sheet that is gone the name is the
        // plist's, not the frame's, and where no name is known the text starts with the space. An
        // empty list means no label at all.
        std::vector<std::string> labels;
        Size textureSize;
    };
    const Row rows[] = {
        {"local found", kite::test::layoutFixturePath("sheet.png"), "", 0, {}, Size(1, 1)},
        {"local missing", "bg.png", "", 0, {"bg.png missed"}, Size::ZERO},
        // Sheet and texture exist, the frame was never cached: the name is unknown.
        {"frame not cached", "nothere.png", sheet, 1, {" missed"}, Size::ZERO},
        {"sheet missing", "nothere.png", "gone.plist", 1, {"gone.plist missed"}, Size::ZERO},
        {"other type", "bg.png", "", 5, {" missed"}, Size::ZERO},
        {"no path", "", "", 0, {}, Size::ZERO},
    };
    for (const Row& row : rows) {
        // All rows fail at the same source lines, so the trace is what tells which row it was.
        SCOPED_TRACE(row.label);
        // A new builder for each row. It owns the bytes the table pointer refers to, so it must
        // outlive the node's creation.
        flatbuffers::FlatBufferBuilder b;
        b.Finish(panelTable(b, row.path, row.plist, row.type, false));
        kite::Node* node = studio::LayoutReader::getInstance()->createNodeWithFlatBuffers(
            flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer()));
        auto* layout = dynamic_cast<Layout*>(node);
        // A failure here ends the whole test, not just this row, since the checks below use the
        // pointer.
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(labels(layout), row.labels);
        EXPECT_EQ(layout->getBackGroundImageTextureSize(), row.textureSize);
        // The same in every row, found or not: the widget's own 10 by 10 wins over the 1 by 1
        // texture.
        EXPECT_EQ(layout->getContentSize(), Size(10, 10));
    }
}

TEST_F(GlContainerReaderTest, NineSliceTakesItsOwnSizeOverTheWidgetSize)
{
    flatbuffers::FlatBufferBuilder b;
    // An empty path asks for no image, so the nine-slice flag is the only thing that differs from
    // the "no path" row above.
    b.Finish(panelTable(b, "", "", 0, true));
    auto* layout = dynamic_cast<Layout*>(studio::LayoutReader::getInstance()->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer())));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getContentSize(), Size(50, 40));
}

TEST_F(GlContainerReaderTest, EachReaderIsRegisteredByName)
{
    auto* factory = kite::ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("LayoutReader"), studio::LayoutReader::getInstance());
    EXPECT_EQ(factory->createObject("ScrollViewReader"), studio::ScrollViewReader::getInstance());
    EXPECT_EQ(factory->createObject("ListViewReader"), studio::ListViewReader::getInstance());
    EXPECT_EQ(factory->createObject("PageViewReader"), studio::PageViewReader::getInstance());
}

} // namespace

namespace {

TEST_F(GlContainerReaderTest, XmlSpriteFrameImageJoinsTheConvertersSheets)
{
    auto* serializer = studio::FlatBuffersSerialize::getInstance();
    const size_t before = serializer->textureList.size();
    kite::test::ConvertedXml converted("panel_frame.xml", studio::LayoutReader::getInstance());
    ASSERT_EQ(serializer->textureList.size(), before + 1);
    // Takes the sheet off again so that the shared list is as long as before. The assertion above
    // must stop the test first if nothing was added, or this would drop another entry or pop an
    // empty list.
    serializer->textureList.pop_back();
    const auto* options = reinterpret_cast<const nt::LayoutOptions*>(converted.table());
    ASSERT_NE(options->backGroundImageData(), nullptr);
    // Type 1 refers to a frame in a sheet, so the plist name matters here, while type 0 is a plain
    // file found by its path.
    EXPECT_EQ(options->backGroundImageData()->resourceType(), 1);
    EXPECT_EQ(options->backGroundImageData()->plistFile()->str(), "ui.plist");
}

} // namespace
