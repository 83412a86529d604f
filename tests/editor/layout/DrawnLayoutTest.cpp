#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "editor/GUIReader.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "ui/Widget.h"

using studio::GUIReader;

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 140;

class GlDrawnLayoutTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlDrawnLayoutTest() : HeadlessDirectorFixture("drawn-layout", kWidth, kHeight) {}
    void TearDown() override
    {
        GUIReader::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    std::vector<unsigned char> draw(const std::string& file, bool binary)
    {
        // Image paths are relative to the layout's own folder, ui/.
        kite::FileUtils::getInstance()->addSearchPath(kite::test::layoutFixturePath(""));
        const std::string path = "ui/" + file;
        GUIReader* reader = GUIReader::getInstance();
        kite::ui::Widget* panel =
            binary ? reader->widgetFromBinaryFile(path.c_str()) : reader->widgetFromJsonFile(path.c_str());
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        EXPECT_NE(panel, nullptr) << file;
        if (!panel)
            return pixels;
        kite::Scene* scene = kite::Scene::create();
        scene->addChild(panel);
        director->replaceScene(scene);
        director->mainLoop();
        director->mainLoop();
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }

    static int count(const std::vector<unsigned char>& pixels, unsigned char r, unsigned char g, unsigned char b)
    {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            n += pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b;
        return n;
    }

    kite::AutoreleasePool pool{"GlDrawnLayoutTest"};
};

TEST_F(GlDrawnLayoutTest, JsonAndContainerDrawTheSamePixels)
{
    const std::vector<unsigned char> json = draw("drawn.json", false);
    const std::vector<unsigned char> container = draw("drawn.csb", true);
    // The stretched blue background, the red button and the half-filled green bar are all on screen,
    // so the comparison is not one of two empty frames.
    EXPECT_GT(count(json, 0, 0, 255), 150 * 60);
    // The white title covers part of the red button.
    EXPECT_GT(count(json, 255, 0, 0), 20 * 10 / 2);
    EXPECT_EQ(count(json, 0, 255, 0), 20 * 8);
    EXPECT_TRUE(json == container);
}

} // namespace
