#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/Image.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/RenderTestFixture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

std::string metadata(int format, const std::string& textureFileName = "")
{
    std::string s = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!textureFileName.empty())
        s += "<key>textureFileName</key><string>" + textureFileName + "</string>";
    return s + "</dict>\n";
}

std::string frames(const std::string& entries)
{
    return "<key>frames</key><dict>" + entries + "</dict>\n";
}

class GlSpriteFrameCacheTest : public test::RenderTestFixture
{
protected:
    void SetUp() override
    {
        RenderTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        FileUtilsLinux::setBundlePath(temp.path());
        cache = SpriteFrameCache::getInstance();
    }

    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        RenderTestFixture::TearDown();
        FileUtilsLinux::setBundlePath("");
    }

    void writePng(const std::string& name, int width, int height)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, false));
        ASSERT_TRUE(image->saveToFile(temp.path() + name, false));
        image->release();
    }

    test::TempFolder temp;
    SpriteFrameCache* cache = nullptr;
};

struct FormatCase
{
    const char* label;
    std::string frameEntry;
    Rect rectInPixels;
    bool rotated;
    Vec2 offsetInPixels;
    Size originalSizeInPixels;
    int format;
};

TEST_F(GlSpriteFrameCacheTest, ReadsEveryFrameLayout)
{
    writePng("sheet.png", 64, 64);
    const std::vector<FormatCase> cases = {
        {"format 0",
         "<key>x</key><real>2</real><key>y</key><real>4</real><key>width</key><real>10</real>"
         "<key>height</key><real>12</real><key>offsetX</key><real>1.5</real><key>offsetY</key><real>-2</real>"
         "<key>originalWidth</key><integer>-40</integer><key>originalHeight</key><integer>30</integer>",
         Rect(2, 4, 10, 12), false, Vec2(1.5f, -2), Size(40, 30), 0},
        {"format 1 ignores rotated",
         "<key>frame</key><string>{{3,5},{7,9}}</string><key>rotated</key><true/>"
         "<key>offset</key><string>{1,2}</string><key>sourceSize</key><string>{11,13}</string>",
         Rect(3, 5, 7, 9), false, Vec2(1, 2), Size(11, 13), 1},
        {"format 2",
         "<key>frame</key><string>{{3,5},{7,9}}</string><key>rotated</key><true/>"
         "<key>offset</key><string>{-1,0}</string><key>sourceSize</key><string>{9,9}</string>",
         Rect(3, 5, 7, 9), true, Vec2(-1, 0), Size(9, 9), 2},
        {"format 3",
         "<key>spriteSize</key><string>{6,8}</string><key>spriteOffset</key><string>{2,-3}</string>"
         "<key>spriteSourceSize</key><string>{20,20}</string><key>textureRect</key><string>{{16,24},{99,99}}"
         "</string><key>textureRotated</key><true/><key>aliases</key><array/>",
         Rect(16, 24, 6, 8), true, Vec2(2, -3), Size(20, 20), 3},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const FormatCase& c = cases[i];
        SCOPED_TRACE(c.label);
        const std::string name = "s" + std::to_string(i) + ".plist";
        const std::string frameName = "f" + std::to_string(i);
        temp.write(name, plist(frames("<key>" + frameName + "</key><dict>" + c.frameEntry + "</dict>") +
                               metadata(c.format, "sheet.png")));
        cache->addSpriteFramesWithFile(name);
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(name));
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
    writePng("a.png", 8, 8);
    writePng("b.png", 16, 16);
    const std::string frame0 =
        "<key>x</key><real>1</real><key>width</key><real>2</real><key>height</key><real>2</real>";
    // No metadata: format 0 and the texture named after the plist.
    temp.write("a.plist", plist(frames("<key>shared</key><dict>" + frame0 + "</dict>")));
    temp.write("b.plist", plist(frames("<key>shared</key><dict>" + frame0 + "</dict><key>only-b</key><dict>" + frame0 +
                                       "</dict>")));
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

    // A missing texture leaves the plist unread, so a later call tries again.
    temp.write("c.plist", plist(frames("<key>c</key><dict>" + frame0 + "</dict>")));
    cache->addSpriteFramesWithFile("c.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("c.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("c"), nullptr);
    writePng("c.png", 4, 4);
    cache->addSpriteFramesWithFile("c.plist");
    EXPECT_NE(cache->getSpriteFrameByName("c"), nullptr);
    // Missing plist: no change.
    cache->addSpriteFramesWithFile("missing.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("missing.plist"));
}

TEST_F(GlSpriteFrameCacheTest, AliasesNameFramesAndRemovalEmptiesTheLoadedSet)
{
    writePng("h.png", 32, 32);
    const std::string entry = "<key>spriteSize</key><string>{4,4}</string><key>textureRect</key><string>{{8,8},"
                              "{4,4}}</string><key>aliases</key><array><string>hero</string><string>h</string>"
                              "</array>";
    const std::string other = "<key>spriteSize</key><string>{2,2}</string><key>aliases</key><array/>";
    temp.write("h.plist", plist(frames("<key>hero.png</key><dict>" + entry + "</dict><key>other.png</key><dict>" +
                                       other + "</dict>") +
                                metadata(3)));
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
    writePng("t.png", 8, 8);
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
    writePng("t.png", 8, 8);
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
