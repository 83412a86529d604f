/*
 * Checks ImageView through the Scale9Sprite it draws with: when a texture is loaded, how
 * nine-slicing changes the size flag and the cap insets, how the renderer is scaled and placed,
 * which pixels appear, and what a clone carries over. The tests read the widget's own state next
 * to the renderer's, since the two sizes can differ. Tests that depend on layout or drawing add
 * the view to the scene and run the main loop before they read anything.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/SpriteFrameCache.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

using namespace kite;
using kite::ui::ImageView;
using kite::ui::Scale9Sprite;
using kite::ui::Widget;

namespace {

// Images made by tools/make_ui_fixtures.py.
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";

// Reads the first three bytes only, so alpha never decides a comparison; the vector must hold at
// least three elements because the indexing is unchecked.
std::string rgb(const std::vector<unsigned char>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class GlImageViewTest : public test::UiSceneFixture
{
protected:
    GlImageViewTest() : UiSceneFixture("image-view", 240, 160) {}

    // The cast is unchecked and holds only as long as the view's virtual renderer is a
    // Scale9Sprite.
    Scale9Sprite* renderer(ImageView* view) { return static_cast<Scale9Sprite*>(view->getVirtualRenderer()); }
};

TEST_F(GlImageViewTest, SameNameAndTypeLoadsOnce)
{
    ImageView* view = ImageView::create(kUi + "solid-100x50.png");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getVirtualRendererSize(), Size(100, 50));
    EXPECT_EQ(view->getContentSize(), Size(100, 50)) << "a new image view takes its picture's size";

    // A load would reset the renderer's size to the picture's.
    renderer(view)->setContentSize(Size(7, 7));
    view->loadTexture(kUi + "solid-100x50.png");
    EXPECT_EQ(renderer(view)->getContentSize(), Size(7, 7)) << "the same name and type load nothing";
    view->loadTexture("");
    EXPECT_EQ(view->getVirtualRendererSize(), Size(100, 50)) << "an empty name loads nothing";

    // The other type loads again; no such frame leaves the picture, and its size is read anew.
    view->loadTexture(kUi + "solid-100x50.png", Widget::TextureResType::PLIST);
    // 7 x 7 is the size forced on the renderer above. Reading it here shows that the size was
    // taken again while the old picture stayed; a skipped load would still report 100 x 50.
    EXPECT_EQ(view->getVirtualRendererSize(), Size(7, 7));
    view->loadTexture(kUi + "solid-100x40.png");
    EXPECT_EQ(view->getVirtualRendererSize(), Size(100, 40));
}

TEST_F(GlImageViewTest, NineSlicingTakesTheWidgetsSizeAndRestrictsInsets)
{
    ImageView* view = ImageView::create(kUi + "solid-100x40.png");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isIgnoreContentAdaptWithSize());
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize()) << "nine-sliced views keep their own size";

    // The axes are restricted separately. A width of 200 cannot fit in 100, so x and width both
    // drop to 0, while a height of 20 fits in 40 and keeps y at 10.
    view->setCapInsets(Rect(10, 10, 200, 20));
    EXPECT_TRUE(view->getCapInsets().equals(Rect(0, 10, 0, 20)));
    EXPECT_TRUE(renderer(view)->getCapInsets().equals(Rect(0, 10, 0, 20)));

    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize()) << "switching off gives the flag back";
}

TEST_F(GlImageViewTest, RendererScalesToTheSizeUnlessThereIsNoTexture)
{
    struct Case
    {
        const char* name;
        std::string file;
        float scaleX, scaleY;
        Vec2 position;
    };
    // The expected scale is the widget's size over the picture's, 200 / 100 and 100 / 50, and the
    // position is the middle of 200 x 100. Without a picture there is no size to divide by, so
    // scale 1 and the origin are expected.
    const Case cases[] = {
        {"100 x 50 picture", kUi + "solid-100x50.png", 2.f, 2.f, Vec2(100, 50)},
        {"no picture", "", 1.f, 1.f, Vec2::ZERO},
    };
    for (const Case& c : cases) {
        ImageView* view = ImageView::create();
        view->loadTexture(c.file);
        view->ignoreContentAdaptWithSize(false);
        view->setContentSize(Size(200, 100));
        scene->addChild(view);
        director->mainLoop();
        EXPECT_FLOAT_EQ(renderer(view)->getScaleX(), c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(renderer(view)->getScaleY(), c.scaleY) << c.name;
        EXPECT_TRUE(renderer(view)->getPosition().equals(c.position)) << c.name;
        view->removeFromParent();
    }
}

TEST_F(GlImageViewTest, DrawsThePictureScaledOrNineSlicedToItsSize)
{
    // Sampled before any view is added, so the later probes compare with the real backdrop instead
    // of a fixed colour.
    const auto background = pixelFromBottom(0, 0);
    // Scaled whole: the 100 x 50 green picture fills 200 x 100 from (20, 20).
    ImageView* scaled = ImageView::create(kUi + "solid-100x50.png");
    scaled->ignoreContentAdaptWithSize(false);
    scaled->setContentSize(Size(200, 100));
    scaled->setAnchorPoint(Vec2::ZERO);
    scaled->setPosition(Vec2(20, 20));
    scene->addChild(scaled);
    director->mainLoop();
    // The picture covers x 20 to 220 and y 20 to 120, so these points lie just inside its edges
    // and the next set just outside.
    for (const auto& at : std::vector<std::pair<int, int>>{{21, 21}, {218, 118}, {120, 70}})
        EXPECT_EQ(rgb(pixelFromBottom(at.first, at.second)), "0,255,0") << at.first << ", " << at.second;
    for (const auto& at : std::vector<std::pair<int, int>>{{19, 70}, {221, 70}, {120, 121}})
        EXPECT_EQ(rgb(pixelFromBottom(at.first, at.second)), rgb(background)) << at.first << ", " << at.second;
    // The sliced view takes the same place, and its last probe at (111, 50) would otherwise hit
    // this green picture.
    scaled->removeFromParent();

    // Nine-sliced: corners of the nine-cell picture stay 10 x 10 at 90 x 60.
    ImageView* sliced = ImageView::create(kUi + "nine.png");
    // Slicing also clears the ignore flag, so the size set below holds without a separate call.
    sliced->setScale9Enabled(true);
    // With 10 x 10 corners, a 90 x 60 view leaves a middle of 70 x 40, covering x 30 to 100 and y
    // 30 to 70 in the scene.
    sliced->setCapInsets(Rect(10, 10, 10, 10));
    sliced->setContentSize(Size(90, 60));
    sliced->setAnchorPoint(Vec2::ZERO);
    sliced->setPosition(Vec2(20, 20));
    scene->addChild(sliced);
    director->mainLoop();
    EXPECT_EQ(rgb(pixelFromBottom(21, 21)), "255,255,255");    // bottom-left corner
    EXPECT_EQ(rgb(pixelFromBottom(108, 78)), "0,0,255");       // top-right corner
    EXPECT_EQ(rgb(pixelFromBottom(65, 50)), "255,0,255");      // centre
    EXPECT_EQ(rgb(pixelFromBottom(21, 50)), "255,255,0");      // left edge, stretched up
    EXPECT_EQ(rgb(pixelFromBottom(111, 50)), rgb(background)); // nothing beyond 90 wide
}

TEST_F(GlImageViewTest, CloneCopiesPictureSlicingAndInsets)
{
    ImageView* model = ImageView::create(kUi + "solid-100x40.png");
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(10, 10, 30, 20));
    // Differs from the picture's 100 x 40 so that the checks can tell a copied widget size from
    // one taken from the picture.
    model->setContentSize(Size(150, 60));
    auto* copy = dynamic_cast<ImageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(100, 40));
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(10, 10, 30, 20)));
    EXPECT_EQ(copy->getContentSize(), Size(150, 60));
    EXPECT_EQ(copy->getDescription(), "ImageView");
}

} // namespace
