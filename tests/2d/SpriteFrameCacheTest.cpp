#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/DirectorRenderTestFixture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// Bundle folder of the sheets and textures made by tools/make_sprite_fixtures.py.
const std::string kSprites = std::string(KITE_TEST_FIXTURES) + "/sprites/";

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

std::string metadata(int format)
{
    return "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer></dict>\n";
}

std::string frames(const std::string& entries)
{
    return "<key>frames</key><dict>" + entries + "</dict>\n";
}

class GlSpriteFrameCacheTest : public test::DirectorRenderTestFixture
{
protected:
    void SetUp() override
    {
        DirectorRenderTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        FileUtilsLinux::setBundlePath(kSprites);
        cache = SpriteFrameCache::getInstance();
    }

    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        DirectorRenderTestFixture::TearDown();
        FileUtilsLinux::setBundlePath("");
    }

    SpriteFrameCache* cache = nullptr;
};

struct FormatCase
{
    const char* file; // one frame, named "f" and the layout number, on the 64 x 64 sheet.png
    Rect rectInPixels;
    bool rotated;
    Vec2 offsetInPixels;
    Size originalSizeInPixels;
};

TEST_F(GlSpriteFrameCacheTest, ReadsEveryFrameLayout)
{
    const std::vector<FormatCase> cases = {
        {"sheet-format0.plist", Rect(2, 4, 10, 12), false, Vec2(1.5f, -2), Size(40, 30)},
        // Layout 1 ignores "rotated".
        {"sheet-format1.plist", Rect(3, 5, 7, 9), false, Vec2(1, 2), Size(11, 13)},
        {"sheet-format2.plist", Rect(3, 5, 7, 9), true, Vec2(-1, 0), Size(9, 9)},
        {"sheet-format3.plist", Rect(16, 24, 6, 8), true, Vec2(2, -3), Size(20, 20)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const FormatCase& c = cases[i];
        SCOPED_TRACE(c.file);
        const std::string frameName = "f" + std::to_string(i);
        cache->addSpriteFramesWithFile(c.file);
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(c.file));
        SpriteFrame* frame = cache->getSpriteFrameByName(frameName);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rectInPixels));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offsetInPixels));
        EXPECT_EQ(frame->getOriginalSizeInPixels().width, c.originalSizeInPixels.width);
        EXPECT_EQ(frame->getOriginalSizeInPixels().height, c.originalSizeInPixels.height);
        ASSERT_NE(frame->getTexture(), nullptr);
        EXPECT_EQ(frame->getTexture()->getPixelsWide(), 64);
    }
}

TEST_F(GlSpriteFrameCacheTest, FirstSheetKeepsSharedNamesAndTextureComesFromThePlistName)
{
    // a.plist and b.plist have no metadata: format 0 and the texture named after the plist (a.png is
    // 8 x 8, b.png 16 x 16). Both hold "shared"; b also "only-b".
    cache->addSpriteFramesWithFile("a.plist");
    cache->addSpriteFramesWithFile("b.plist");
    SpriteFrame* shared = cache->getSpriteFrameByName("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getTexture()->getPixelsWide(), 8) << "the frame of the sheet loaded first stays";
    EXPECT_EQ(cache->getSpriteFrameByName("only-b")->getTexture()->getPixelsWide(), 16);

    // Loading again reads nothing: a frame removed behind the cache's back stays gone.
    cache->addSpriteFrame(nullptr, "only-b");
    cache->addSpriteFramesWithFile("b.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("only-b"), nullptr);

    // A missing texture leaves the plist unread, so a later call tries again once c.png turns up in a
    // folder the file lookup searches.
    test::TempFolder later;
    FileUtils::getInstance()->addSearchPath(later.path());
    cache->addSpriteFramesWithFile("c.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("c.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("c"), nullptr);
    std::filesystem::copy_file(kSprites + "square-4.png", later.path() + "c.png");
    cache->addSpriteFramesWithFile("c.plist");
    ASSERT_NE(cache->getSpriteFrameByName("c"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("c")->getTexture()->getPixelsWide(), 4);
    // Missing plist: no change.
    cache->addSpriteFramesWithFile("missing.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("missing.plist"));
}

TEST_F(GlSpriteFrameCacheTest, AliasesNameFramesAndRemovalEmptiesTheLoadedSet)
{
    // Format 3: "hero.png" with the aliases "hero" and "h", and "other.png" without any.
    cache->addSpriteFramesWithFile("h.plist");
    SpriteFrame* hero = cache->getSpriteFrameByName("hero.png");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("h"), hero);
    EXPECT_EQ(cache->getSpriteFrameByName("hero"), hero);
    EXPECT_EQ(cache->getSpriteFrameByName("nobody"), nullptr);

    // Only frames held by the cache alone go; the loaded set empties, and reloading restores just those.
    PoolManager::getInstance()->getCurrentPool()->clear();
    hero->retain();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("other.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("hero.png"), hero);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("h.plist"));
    cache->addSpriteFramesWithFile("h.plist");
    EXPECT_NE(cache->getSpriteFrameByName("other.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("hero.png"), hero) << "a frame still present is kept";

    // Removal through an alias takes the aliased frame.
    cache->removeSpriteFrameByName("h");
    EXPECT_EQ(cache->getSpriteFrameByName("hero.png"), nullptr);
    EXPECT_EQ(hero->getReferenceCount(), 1u);
    hero->release();

    cache->removeSpriteFramesFromFile("h.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("other.png"), nullptr);
}

TEST_F(GlSpriteFrameCacheTest, SheetsOutsideTheFormatChangeNothing)
{
    Texture2D* texture = director->getTextureCache()->addImage("t.png");
    ASSERT_NE(texture, nullptr);
    const std::vector<std::string> bad = {
        "not a plist",
        plist("<key>frames</key><string>x</string>"),
        plist(frames("<key>a</key><dict/>") + metadata(7)),
        plist(frames("<key>a</key><dict/>") + "<key>metadata</key><string>x</string>"),
    };
    for (const std::string& content : bad) {
        cache->addSpriteFramesWithFileContent(content, texture);
        EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr) << content;
    }
    // A frame entry that is not a dictionary is skipped, its neighbours are read.
    cache->addSpriteFramesWithFileContent(plist(frames("<key>a</key><string>x</string><key>b</key><dict/>")), texture);
    EXPECT_EQ(cache->getSpriteFrameByName("a"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("b"), nullptr);
    cache->removeSpriteFramesFromTexture(texture);
    EXPECT_EQ(cache->getSpriteFrameByName("b"), nullptr);
}

TEST_F(GlSpriteFrameCacheTest, PointsFollowTheContentScaleFactor)
{
    director->setContentScaleFactor(2);
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 64, 32), false, Vec2(4, 2), Size(64, 32));
    EXPECT_TRUE(frame->getRect().equals(Rect(0, 0, 32, 16)));
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(0, 0, 64, 32)));
    EXPECT_TRUE(frame->getOffset().equals(Vec2(2, 1)));
    EXPECT_EQ(frame->getOriginalSize().width, 32);
    SpriteFrame* points = SpriteFrame::create("t.png", Rect(1, 1, 2, 2));
    EXPECT_TRUE(points->getRectInPixels().equals(Rect(2, 2, 4, 4)));
    EXPECT_EQ(points->getOriginalSizeInPixels().width, 4);
    // The file-name frame loads its texture through the cache without keeping it.
    Texture2D* loaded = points->getTexture();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(points->getTexture(), loaded);
    SpriteFrame* copy = points->clone();
    EXPECT_TRUE(copy->getRectInPixels().equals(points->getRectInPixels()));
    EXPECT_EQ(copy->getTexture(), loaded);
    director->setContentScaleFactor(1);
}

} // namespace
