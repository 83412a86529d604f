/*
 * Checks that a label outline or a curve with an excessive size is refused with an exact message
 * and leaves label and drawing as they were. Each case makes its call under a RefusalWatch,
 * compares the reason taken from the watch, draws a frame and then runs its own test for no
 * change. The end of the test makes the largest permitted calls on the same two nodes and expects
 * them to work.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Refusal.h"
#include "support/HeadlessDirectorFixture.h"

using namespace kite;

namespace {

// A setter or drawing call given a size beyond reason is refused before anything is allocated for
// it: the refusal names the call and the bound, and nothing changes.
class GlSizesBeyondReasonTest : public test::HeadlessDirectorFixture
{
protected:
    GlSizesBeyondReasonTest() : HeadlessDirectorFixture("sizes", 64, 64) {}
};

TEST_F(GlSizesBeyondReasonTest, OutlinesAndCurveSegmentsBeyondTheBoundAreRefused)
{
    Scene* scene = Scene::create();
    director->replaceScene(scene);
    const Color4B blue(0, 0, 255, 255);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* reason;
        // Run after a frame has been drawn, so it can look at pixels as well as at the label's
        // settings.
        std::function<bool()> unchanged;
    };
    Label* ttf = Label::createWithTTF("Outlined", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24);
    ASSERT_NE(ttf, nullptr);
    // The baseline that the refused outlines must leave in place.
    ttf->enableOutline(blue, 2);
    scene->addChild(ttf);
    DrawNode* node = DrawNode::create();
    // The half puts the centre in the middle of a pixel. A radius of 10 at angle 0 then runs
    // through pixel (37, 32), halfway out, which stays black as long as nothing is drawn.
    node->setPosition(32.5f, 32.5f);
    scene->addChild(node);
    const Color4F red(1, 0, 0, 1);
    // 257 and 65537 are one past the bounds; the huge counts also check that the message prints
    // them unsigned and unwrapped.
    const Case cases[] = {
        {"an outline of 1e9", [&] { ttf->enableOutline(blue, 1000000000); },
         "an outline of 1000000000 pixels is wider than a label draws; use at most 256",
         [&] { return ttf->getTTFConfig().outlineSize == 2; }},
        {"an outline of 257", [&] { ttf->enableOutline(blue, 257); },
         "an outline of 257 pixels is wider than a label draws; use at most 256",
         [&] { return ttf->getTTFConfig().outlineSize == 2; }},
        {"a circle of 2^29 - 1 segments", [&] { node->drawCircle(Vec2(0, 0), 10, 0, (1u << 29) - 1, true, red); },
         "536870911 segments are more than a curve is drawn with; use at most 65536",
         [&] { return pixelFromBottom(37, 32)[0] == 0; }},
        {"a solid circle of 2^32 - 1 segments", [&] { node->drawSolidCircle(Vec2(0, 0), 10, 0, 0xFFFFFFFFu, red); },
         "4294967295 segments are more than a curve is drawn with; use at most 65536",
         [&] { return pixelFromBottom(37, 32)[0] == 0; }},
        {"a Bezier curve of 65537 segments",
         [&] { node->drawQuadBezier(Vec2(0, 0), Vec2(5, 0), Vec2(10, 0), 65537, red); },
         "65537 segments are more than a curve is drawn with; use at most 65536",
         [&] { return pixelFromBottom(37, 32)[0] == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the call, so that it is watching when the refusal comes, and anew for
        // each case.
        RefusalWatch watch;
        c.call();
        ASSERT_TRUE(watch.refused());
        EXPECT_EQ(watch.take(), c.reason);
        director->mainLoop();
        EXPECT_TRUE(c.unchanged());
    }

    // The widest outline and the most segments are taken.
    RefusalWatch watch;
    // The bounds themselves are allowed: 256 and 65536 pass where 257 and 65537 did not.
    ttf->enableOutline(blue, 256);
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 256);
    node->drawCircle(Vec2(0, 0), 10, 0, 65536, true, red);
    director->mainLoop();
    EXPECT_FALSE(watch.refused());
    EXPECT_EQ(pixelFromBottom(37, 32)[0], 255) << "the line to the centre is drawn";
}

} // namespace
