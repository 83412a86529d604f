/*
 * Checks static helpers against small inputs built in place: searches through a node tree, cutting
 * a UTF-8 string by characters, and fitting cap insets to a texture. The search test puts several
 * questions to one tree, while the other two run tables of input and expected result through a
 * single call. The tests share no state.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "2d/Node.h"
#include "ui/Helper.h"
#include "ui/Widget.h"

using namespace kite;
using kite::ui::Helper;
using kite::ui::Widget;

namespace {

TEST(HelperTest, SeeksWalkWidgetsOnlyRootFirst)
{
    // root ─┬─ a ─── a1 (tag 7, name "deep", action tag 3)
    //       ├─ plain node ─── hidden (tag 9, name "hidden")
    //       └─ b (tag 7)
    Widget* root = Widget::create();
    Widget* a = Widget::create();
    Widget* a1 = Widget::create();
    Widget* b = Widget::create();
    Node* plain = Node::create();
    Widget* hidden = Widget::create();
    // Child order decides the tag search: a1 and b both carry tag 7, and a1 is found because a is
    // added before b.
    root->addChild(a);
    a->addChild(a1);
    root->addChild(plain);
    plain->addChild(hidden);
    root->addChild(b);
    a1->setTag(7);
    a1->setName("deep");
    a1->setActionTag(3);
    b->setTag(7);
    hidden->setTag(9);
    hidden->setName("hidden");
    root->setTag(1);

    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), root);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 7), a1) << "depth first: a's child before b";
    EXPECT_EQ(Helper::seekWidgetByTag(root, 9), nullptr) << "not below a plain node";
    EXPECT_EQ(Helper::seekWidgetByName(root, "deep"), a1);
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 3), a1);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(nullptr, "deep"), nullptr);
}

TEST(HelperTest, Utf8SubstringsCountCharacters)
{
    // The literal is split because a hex escape swallows all hex digits after it, b included. The
    // string has 4 bytes but 3 characters.
    const std::string aEb = "a\xC3\xA9"
                            "b";
    const std::string mixed = "\xE4\xB8\xAD"
                              "x\xF0\x9F\x98\x80"
                              "y"; // three, one, four and one bytes
    // As a length this means up to the end. Added to start 2 it would wrap round to 1, so that
    // case also covers an overflowing sum.
    const auto all = std::numeric_limits<std::string::size_type>::max();
    struct Case
    {
        std::string str;
        std::string::size_type start, length;
        std::string want;
    };
    const Case cases[] = {
        {aEb, 1, 1, "\xC3\xA9"},
        {aEb, 1, 5,
         "\xC3\xA9"
         "b"},
        {aEb, 3, 1, ""},
        {aEb, 0, 0, ""},
        {aEb, 0, all, aEb},
        {aEb, 2, all, "b"},
        {mixed, 1, 2, "x\xF0\x9F\x98\x80"},
        {mixed, 2, 1, "\xF0\x9F\x98\x80"},
        {mixed, 0, 1, "\xE4\xB8\xAD"},
        {"\xFF"
         "abc",
         0, 2, ""},
        {"ab\x80"
         "c",
         0, 1, ""}, // a stray continuation byte anywhere spoils the whole string
        {"", 0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.str, c.start, c.length), c.want)
            << "start " << c.start << ", length " << c.length;
}

TEST(HelperTest, CapInsetsDropAnAxisTheTextureCannotHold)
{
    struct Case
    {
        Rect insets;
        Size texture;
        Rect want;
    };
    // Each axis is judged alone, by size only. In the first row width 100 exceeds 50, so x and
    // width become 0 while y and height stay. The last row survives because 50 still fits 50,
    // although 10 + 50 reaches past the texture.
    const Case cases[] = {
        {Rect(10, 10, 100, 20), Size(50, 50), Rect(0, 10, 0, 20)},
        {Rect(10, 10, 200, 20), Size(100, 40), Rect(0, 10, 0, 20)},
        {Rect(10, 10, 20, 60), Size(50, 50), Rect(10, 0, 20, 0)},
        {Rect(10, 10, 50, 50), Size(50, 50), Rect(10, 10, 50, 50)},
    };
    for (const Case& c : cases) {
        const Rect got = Helper::restrictCapInsetRect(c.insets, c.texture);
        EXPECT_TRUE(got.equals(c.want)) << got.origin.x << "," << got.origin.y << "," << got.size.width << ","
                                        << got.size.height;
    }
}

} // namespace
