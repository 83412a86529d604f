/*
 * Checks how the old layout reader turns keys into widgets: class names, common properties, child
 * placement and atlas labels. The tests write a small JSON layout into a temporary folder, load it
 * through GUIReader and read the resulting widget's getters. Images and fonts are copied next to
 * the layout beforehand, so the options name them by bare file name. Widgets stay alive through
 * the fixture's pool, which is cleared before the reader is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/AutoreleasePool.h"
#include "editor/GUIReader.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace kite;
using namespace kite::ui;
using namespace studio;

namespace {

// Layouts without a "version" go to the old reader.
class GlOldLayoutTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlOldLayoutTest() : HeadlessDirectorFixture("GlOldLayoutTest", 64, 48) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        const std::filesystem::path fixtures = KITE_TEST_FIXTURES;
        // Drops the subfolder, so fonts/digits.png becomes digits.png beside the layout. The names
        // must stay distinct without their folders, since copy_file throws when the target exists,
        // as it does for a missing source.
        for (const char* name : {"fonts/digits.png", "fonts/boxes.fnt", "fonts/boxes.png", "ui/solid-100x40.png"})
            std::filesystem::copy_file(fixtures / name,
                                       folder.path() + std::filesystem::path(name).filename().string());
    }
    void TearDown() override
    {
        pool.clear();
        GUIReader::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    // The root widget of a layout whose tree is one node of the class with the options.
    Widget* load(const std::string& className, const std::string& options)
    {
        // The options text is the inside of an object, without its braces: Panel with "x":3 gives
        // {"widgetTree":{"classname":"Panel","options":{"x":3}}}, and empty text gives an empty
        // options object.
        const std::string file = folder.write("old.json", R"({"widgetTree":{"classname":")" + className +
                                                              R"(","options":{)" + options + "}}}");
        return GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
    }

    kite::AutoreleasePool pool{"GlOldLayoutTest"};
    kite::test::TempFolder folder;
};

template <class T> T* as(Widget* widget)
{
    return dynamic_cast<T*>(widget);
}

} // namespace

TEST_F(GlOldLayoutTest, EachClassWithItsOldKeys)
{
    struct Row
    {
        const char* className;
        const char* options;
        std::function<void(Widget*)> check;
    };
    const auto button = [](Widget* w) {
        auto* b = as<Button>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getTitleText(), "OK");
        EXPECT_EQ(b->getContentSize(), Size(120, 30)) << "nine-slice size";
    };
    // The size asked for, 120 by 30, differs from the 100 by 40 in the image's name, so the
    // content size shows which one won.
    const char* buttonKeys = R"("scale9Enable":true,"normal":"solid-100x40.png","scale9Width":120,
                                "scale9Height":30,"text":"OK")";
    const auto label = [](Widget* w) {
        auto* t = as<Text>(w);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getString(), "hi");
        EXPECT_EQ(t->getFontSize(), 30);
    };
    // No check reads the alignment; the rows only require that the text and font size still arrive
    // beside it.
    const char* labelKeys = R"("text":"hi","fontSize":30,"hAlignment":7)";
    const auto scrollView = [](Widget* w) {
        auto* s = as<ScrollView>(w);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getInnerContainerSize(), Size(300, 400));
        EXPECT_EQ(s->getDirection(), ScrollView::Direction::HORIZONTAL);
        EXPECT_TRUE(s->isBounceEnabled());
    };
    // The inner size exceeds the 100 by 100 view in both directions, so the two cannot be
    // confused, and the fractional 2.9 must still end as HORIZONTAL.
    const char* scrollKeys = R"("width":100,"height":100,"innerWidth":300,"innerHeight":400,"direction":2.9,
                                "bounceEnable":true)";

    const Row rows[] = {
        {"Button", buttonKeys, button},
        {"TextButton", buttonKeys, button},
        {"Label", labelKeys, label},
        {"TextArea", labelKeys, label},
        {"ScrollView", scrollKeys, scrollView},
        {"DragPanel", scrollKeys, scrollView},
        {"CheckBox", R"("selectedState":true)", [](Widget* w) { EXPECT_TRUE(as<CheckBox>(w)->isSelected()); }},
        {"CheckBox", "", [](Widget* w) { EXPECT_FALSE(as<CheckBox>(w)->isSelected()); }},
        {"LoadingBar", R"("texture":"solid-100x40.png","direction":1,"percent":40)",
         [](Widget* w) {
             auto* bar = as<LoadingBar>(w);
             ASSERT_NE(bar, nullptr);
             EXPECT_FLOAT_EQ(bar->getPercent(), 40);
             EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
         }},
        {"Slider", R"("percent":70)", [](Widget* w) { EXPECT_EQ(as<Slider>(w)->getPercent(), 70); }},
        {"ImageView", R"("fileName":"solid-100x40.png","scale9Enable":true,"scale9Width":50,"scale9Height":60)",
         [](Widget* w) {
             ASSERT_NE(as<ImageView>(w), nullptr);
             EXPECT_EQ(w->getContentSize(), Size(50, 60));
         }},
        {"TextField", R"("placeHolder":"name","text":"abc","maxLengthEnable":true,"maxLength":5,
                         "passwordEnable":true)",
         [](Widget* w) {
             auto* f = as<TextField>(w);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->getPlaceHolder(), "name");
             EXPECT_EQ(f->getMaxLength(), 5);
             EXPECT_TRUE(f->isPasswordEnabled());
         }},
        {"LabelBMFont", R"("fileName":"boxes.fnt","text":"AB")",
         [](Widget* w) {
             auto* l = as<TextBMFont>(w);
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->getString(), "AB");
             EXPECT_GT(l->getVirtualRendererSize().width, 0);
         }},
        // A panel without background keys: no colour, opacity 0; "clipAble" applies to panels only.
        {"Panel", R"("clipAble":true)",
         [](Widget* w) {
             auto* l = as<Layout>(w);
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
             EXPECT_EQ(l->getBackGroundColorOpacity(), 0);
             EXPECT_TRUE(l->isClippingEnabled());
         }},
        {"ScrollView", R"("clipAble":false)", [](Widget* w) { EXPECT_TRUE(as<Layout>(w)->isClippingEnabled()); }},
        {"Unknown", "", [](Widget* w) { EXPECT_EQ(w, nullptr); }},
        {"Layout", "", [](Widget* w) { EXPECT_EQ(w, nullptr) << "not an old class name"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.className) + " {" + row.options + "}");
        Widget* widget = load(row.className, row.options);
        // These two names give no widget, so null goes straight to their check. For the others a
        // null ends the whole test here, whereas a failed ASSERT inside a check leaves only that
        // lambda and the loop goes on. No row sets a name, so "default" comes from the reader.
        if (std::string(row.className) != "Unknown" && std::string(row.className) != "Layout") {
            ASSERT_NE(widget, nullptr);
            // Common defaults of the old format.
            EXPECT_EQ(widget->getName(), "default");
        }
        row.check(widget);
    }
}

TEST_F(GlOldLayoutTest, CommonAndColourKeys)
{
    // Most keys have a value of their own, so one read into the wrong property shows up. The
    // checks on scale and colour rely on scaleY, colorG and colorB being absent.
    Widget* w = load("Panel", R"("name":"p","tag":4,"actiontag":9,"touchAble":true,"x":3,"y":5,"scaleX":2,
                                 "visible":false,"ZOrder":7,"opacity":100,"colorR":10,"anchorPointY":1,
                                 "flipX":true,"width":40,"height":30)");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getName(), "p");
    EXPECT_EQ(w->getTag(), 4);
    EXPECT_EQ(w->getActionTag(), 9);
    EXPECT_TRUE(w->isTouchEnabled());
    EXPECT_FLOAT_EQ(w->getPosition().x, 3);
    EXPECT_FLOAT_EQ(w->getPosition().y, 5);
    EXPECT_FLOAT_EQ(w->getScaleX(), 2);
    EXPECT_FLOAT_EQ(w->getScaleY(), 1) << "absent scale keys leave the scale";
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->getLocalZOrder(), 7);
    EXPECT_EQ(w->getOpacity(), 100);
    // Only colorR is given; the missing green and blue count as 255, not 0.
    EXPECT_EQ(w->getColor(), Color3B(10, 255, 255));
    EXPECT_FLOAT_EQ(w->getAnchorPoint().y, 1);
    EXPECT_TRUE(w->isFlippedX());
    EXPECT_EQ(w->getContentSize(), Size(40, 30));
}

TEST_F(GlOldLayoutTest, ChildrenAreNotShifted)
{
    // The anchor of (0.5, 0.5) on a 100 by 100 panel amounts to (50, 50). A shift by it would put
    // the child at (55, 56) instead of (5, 6).
    const std::string file = folder.write("tree.json", R"({"widgetTree":{"classname":"Panel","options":{
        "anchorPointX":0.5,"anchorPointY":0.5,"width":100,"height":100},"children":[
        {"classname":"ImageView","options":{"name":"a","x":5,"y":6}},
        {"classname":"Nope","children":[{"classname":"ImageView"}]}]}})");
    Widget* root = GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
    ASSERT_NE(root, nullptr);
    // The ImageView below the unknown class is dropped with its parent instead of moving up to the
    // root, which would make the count 2.
    ASSERT_EQ(root->getChildrenCount(), 1) << "an unknown class attaches nothing";
    const Vec2 position = root->getChildByName("a")->getPosition();
    EXPECT_FLOAT_EQ(position.x, 5);
    EXPECT_FLOAT_EQ(position.y, 6);
}

TEST_F(GlOldLayoutTest, LabelAtlasNeedsAllFiveKeys)
{
    // Positions matter: the helper below skips by index, and index 1 has to stay charMapFile for
    // the empty-map case.
    const char* keys[] = {R"("stringValue":"123")", R"("charMapFile":"digits.png")", R"("itemWidth":16)",
                          R"("itemHeight":32)", R"("startCharMap":"0")"};
    // The comma depends on what has been written so far, not on the index, so leaving out key 0
    // does not start the text with one. An index of -1 matches nothing and keeps all five.
    auto optionsWithout = [&](int skipped) {
        std::string options;
        for (int i = 0; i < 5; ++i)
            if (i != skipped)
                options += std::string(options.empty() ? "" : ",") + keys[i];
        return options;
    };
    auto* complete = as<TextAtlas>(load("LabelAtlas", optionsWithout(-1)));
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->getString(), "123");
    EXPECT_FLOAT_EQ(complete->getVirtualRendererSize().width, 48);

    // A missing key still gives a TextAtlas, but its string stays empty even when stringValue is
    // present.
    for (int skipped = 0; skipped < 5; ++skipped) {
        SCOPED_TRACE(keys[skipped]);
        auto* atlas = as<TextAtlas>(load("LabelAtlas", optionsWithout(skipped)));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getString(), "");
    }
    // Leaves the real key out before adding the empty one, so the object has no duplicate. An
    // empty file name must act like a missing one.
    auto* emptyMap = as<TextAtlas>(load("LabelAtlas", optionsWithout(1) + R"(,"charMapFile":"")"));
    ASSERT_NE(emptyMap, nullptr);
    EXPECT_EQ(emptyMap->getString(), "");
}

TEST_F(GlOldLayoutTest, LabelAtlasCellsInEditorPixels)
{
    // 33 editor pixels at a content scale of 2 make 16-point cells, not 16.5.
    director->setContentScaleFactor(2);
    auto* atlas = as<TextAtlas>(
        load("LabelAtlas",
             R"("stringValue":"12","charMapFile":"digits.png","itemWidth":33,"itemHeight":32,"startCharMap":"0")"));
    // Restored before the first assertion, since a failed ASSERT_NE returns from the test and
    // would skip it.
    director->setContentScaleFactor(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "12");
    // Two cells of 16 make 32; cells of 16.5 would make 33.
    EXPECT_FLOAT_EQ(atlas->getVirtualRendererSize().width, 32);
}
