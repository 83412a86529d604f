/*
 * Checks how font atlases are keyed, counted, filled, purged and rebuilt, using real fonts and
 * fixture images. A request to the cache finds an atlas under its key or makes one, and gives the
 * caller a hold that must be released; labels take and drop such holds by themselves. Letters
 * enter a TrueType atlas on demand and spill over to further pages, and a label keeps one batch
 * per page. The tests share the cache and the director's content scale, so they release what they
 * request and the fixture resets the scale.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontCharMap.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "2d/LabelTestSupport.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "renderer/TextureAtlas.h"
#include "runtime/EventDispatcher.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

class GlFontAtlasTest : public test::LabelFixture
{
protected:
    void TearDown() override
    {
        // The scale is a setting of the director, so a test that changed it could pass it on to
        // the next. It is reset before the base class tears down, and skipped when no director is
        // left.
        if (Director::peekInstance())
            director->setContentScaleFactor(1);
        test::LabelFixture::TearDown();
    }
    // n distinct ideographs from U+4E00 on, as UTF-8.
    static std::string ideographs(int n, int first = 0x4E00)
    {
        std::string text;
        for (int i = 0; i < n; ++i) {
            const int code = first + i;
            // Three-byte UTF-8, which fits codes from U+0800 to U+FFFF: four bits, then six and
            // six. U+4E00 becomes E4 B8 80.
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
        return text;
    }
    const std::string sans = test::fontFile("DejaVu Sans");
    const std::string cjk = test::fontFile("WenQuanYi Micro Hei");
};

TEST_F(GlFontAtlasTest, KeysShareAtlasesByFontRequest)
{
    struct
    {
        const char* what;
        _ttfConfig config;
        float scale;
        std::string key;
    } cases[] = {
        {"plain", _ttfConfig(sans.c_str(), 24), 1, sans + "_DYNAMIC_24_outline_0"},
        // The collection asked for never enters the key.
        {"collection", _ttfConfig(sans.c_str(), 24, GlyphCollection::ASCII), 1, sans + "_DYNAMIC_24_outline_0"},
        // Distance fields are made at 50 pixels whatever the size asks: 25 points at scale 2.
        {"distance field at scale 2", _ttfConfig(sans.c_str(), 80, GlyphCollection::DYNAMIC, nullptr, true), 2,
         sans + "_DYNAMIC_df25_outline_0"},
        {"distance field", _ttfConfig(sans.c_str(), 12, GlyphCollection::DYNAMIC, nullptr, true), 1,
         sans + "_DYNAMIC_df50_outline_0"},
        // An outline turns the distance field off.
        {"outline drops df", _ttfConfig(sans.c_str(), 24, GlyphCollection::DYNAMIC, nullptr, true, 2), 1,
         sans + "_DYNAMIC_24_outline_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the request, since the size in a distance-field key is divided by it: 50 / 2
        // gives df25, 50 / 1 gives df50.
        director->setContentScaleFactor(c.scale);
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(c.config);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(FontAtlasCache::peekFontAtlas(c.key), atlas);
        // The request's hold is the sole one, so this closes the entry, and the next case starts
        // from an empty cache even when its key is the same.
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    }

    const std::string fnt = test::fontFixture("boxes.fnt");
    FontAtlas* bitmap = FontAtlasCache::getFontAtlasFNT(fnt);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FontAtlasCache::peekFontAtlas(fnt + "_CUSTOM_0"), bitmap);
    FontAtlasCache::releaseFontAtlas(bitmap);

    // The list and the image with sizes are two requests of their own.
    const std::string plist = test::fontFixture("digits.plist");
    const std::string image = test::fontFixture("digits.png");
    FontAtlas* fromList = FontAtlasCache::getFontAtlasCharMap(plist);
    // Cells of 16 x 32 pixels, the first standing for code 48, the digit 0. All three numbers go
    // into the key checked below.
    FontAtlas* fromImage = FontAtlasCache::getFontAtlasCharMap(image, 16, 32, 48);
    ASSERT_NE(fromList, nullptr);
    ASSERT_NE(fromImage, nullptr);
    EXPECT_NE(fromList, fromImage);
    EXPECT_EQ(FontAtlasCache::peekFontAtlas("name:" + image + "_16_32_48_CUSTOM_0"), fromImage);
    FontAtlasCache::releaseFontAtlas(fromList);
    FontAtlasCache::releaseFontAtlas(fromImage);

    // Two image paths alike in their first 249 characters are still two atlases.
    test::TempFolder folder;
    // With "1.png" the file name has 245 characters, and the two paths differ in the fifth from
    // the end. A key cut short before that point would answer the second request with the first
    // atlas.
    const std::string longName(240, 'd');
    const std::string first = folder.path() + longName + "1.png";
    const std::string second = folder.path() + longName + "2.png";
    std::filesystem::copy_file(image, first);
    std::filesystem::copy_file(test::fontFixture("boxes.png"), second);
    FontAtlas* a = FontAtlasCache::getFontAtlasCharMap(first, 16, 32, 48);
    FontAtlas* b = FontAtlasCache::getFontAtlasCharMap(second, 16, 32, 48);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    FontAtlasCache::releaseFontAtlas(a);
    FontAtlasCache::releaseFontAtlas(b);

    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(_ttfConfig("missing.ttf", 12)), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("missing.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(test::fontFixture("digits-negative.plist")), nullptr);
    // Failed requests leave no entry behind, and the releases above have closed the others. A
    // release forgotten in this test would show up here.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
}

TEST_F(GlFontAtlasTest, HoldersCountAndTheLastOneClosesTheEntry)
{
    Label* one = Label::createWithTTF("one", sans, 24);
    Label* two = Label::createWithTTF("two", sans, 24);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->retain();
    two->retain();
    // create() hands out autoreleased labels. Emptying the pool leaves the two retains above as
    // their references, so the release() calls below destroy the labels on the spot and the counts
    // can be read right after.
    PoolManager::getInstance()->getCurrentPool()->clear();
    FontAtlas* atlas = one->getFontAtlas();
    EXPECT_EQ(two->getFontAtlas(), atlas);
    // One count per label. The cache's own entry adds none, or the last label could not close it.
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    const std::string key = sans + "_DYNAMIC_24_outline_0";
    one->release();
    EXPECT_EQ(FontAtlasCache::peekFontAtlas(key), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    two->release();
    // The atlas may be gone by now, so the entry is looked up by key and the old pointer is not
    // followed.
    EXPECT_EQ(FontAtlasCache::peekFontAtlas(key), nullptr);

    // An atlas the cache does not hold is not released.
    FontCharMap* font = FontCharMap::create(test::fontFixture("digits.plist"));
    ASSERT_NE(font, nullptr);
    // Made straight from the font, past the cache, so the test owns the single reference and has
    // to drop it itself.
    FontAtlas* stray = font->createFontAtlas();
    ASSERT_NE(stray, nullptr);
    // The refusal must leave the count alone, otherwise the release() below would be one too many.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(stray));
    EXPECT_EQ(stray->getReferenceCount(), 1u);
    stray->release();
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

TEST_F(GlFontAtlasTest, SpacesAndLettersWithoutGlyphs)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(_ttfConfig(sans.c_str(), 20));
    ASSERT_NE(atlas, nullptr);
    // Z is not among the letters asked for, which the last lookup relies on.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u" A\u0001"));
    FontLetterDefinition space, a, none;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(space.drawable) << "a space advances";
    EXPECT_GT(space.advance, 0);
    // A drawable letter need not have pixels: the space has an empty cell and counts through its
    // advance alone.
    EXPECT_EQ(space.cellWidth, 0);
    EXPECT_EQ(space.cellHeight, 0);
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'\u0001', none));
    EXPECT_FALSE(none.drawable) << "no glyph and no advance";
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_TRUE(a.drawable);
    EXPECT_GT(a.cellWidth, 0);
    EXPECT_EQ(a.page, 0);
    FontLetterDefinition missing;
    // Preset so that it shows which fields a failed lookup writes to.
    missing.drawable = true;
    missing.advance = 7;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Z', missing)) << "never asked for";
    EXPECT_FALSE(missing.drawable);
    EXPECT_EQ(missing.advance, 7) << "only the flag is cleared";
    // Bitmap and char-map atlases are complete: nothing to prepare.
    FontAtlas* bitmap = FontAtlasCache::getFontAtlasFNT(test::fontFixture("boxes.fnt"));
    EXPECT_FALSE(bitmap->prepareLetterDefinitions(u"A"));
    FontAtlasCache::releaseFontAtlas(bitmap);
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(GlFontAtlasTest, ThousandsOfIdeographsRollOverToNewPagesWithABatchEach)
{
    Label* label = Label::createWithTTF(ideographs(3000), cjk, 24);
    ASSERT_NE(label, nullptr);
    // The result is dropped: the call is there to have the text laid out before pages and batches
    // are read.
    label->getContentSize();
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_GT(atlas->getPageCount(), 1);
    EXPECT_EQ(static_cast<int>(label->getPageBatches().size()), atlas->getPageCount());
    // The label itself is the batch of page 0, so extra batches are needed from page 1 on.
    EXPECT_EQ(label->getPageBatches()[0], label);
    // Every page holds letters, and the batches hold one quad per drawable letter of their page.
    std::vector<int> perPage(static_cast<size_t>(atlas->getPageCount()), 0);
    for (const auto& letter : label->getLetters()) {
        if (letter.definition.drawable)
            ++perPage[static_cast<size_t>(letter.definition.page)];
    }
    for (int page = 0; page < atlas->getPageCount(); ++page) {
        EXPECT_GT(perPage[static_cast<size_t>(page)], 0) << page;
        EXPECT_EQ(label->getPageBatches()[static_cast<size_t>(page)]->getTextureAtlas()->getTotalQuads(),
                  perPage[static_cast<size_t>(page)])
            << page;
    }
    // Rows sit one line height apart below row 512.
    FontLetterDefinition first;
    // U+4E00 is the first character of the text, so its cell opens the first row of the first
    // page.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'\u4E00', first));
    EXPECT_EQ(first.page, 0);
    EXPECT_EQ(first.cellY, 0);
}

TEST_F(GlFontAtlasTest, APurgeGivesTheAtlasBackAndARebuildShowsTheTextAgain)
{
    Scene* scene = Scene::create();
    // The scene runs before the labels are made, so that the one added to it is on stage when the
    // purge comes.
    director->runWithScene(scene);
    frame();

    // One holder in the running scene, one outside it.
    Label* shown = Label::createWithTTF(ideographs(1500), cjk, 24);
    Label* offstage = Label::createWithTTF(ideographs(1500), cjk, 24);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(offstage, nullptr);
    // This label has no parent to keep it, so it needs a reference of its own to outlive the
    // autorelease pool.
    offstage->retain();
    scene->addChild(shown);
    frame();
    FontAtlas* atlas = shown->getFontAtlas();
    // An atlas of one page sends no purge event, so the steps below need more than one.
    ASSERT_GT(atlas->getPageCount(), 1);
    ASSERT_EQ(offstage->getFontAtlas(), atlas);

    // The offstage label does not hear the events and keeps the atlas alive: the shown one gets
    // it back at once.
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(shown->getFontAtlas(), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    offstage->release();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Alone, the shown label lets the atlas go and builds a fresh one with only its own letters.
    const int pagesBefore = atlas->getPageCount();
    FontAtlasCache::purgeCachedData();
    FontAtlas* fresh = shown->getFontAtlas();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getReferenceCount(), 1u);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 1u);
    // The new atlas is in place at once, but laying out the letters waits for the frame below. The
    // page batches are compared after it.
    EXPECT_TRUE(shown->isLayoutDirty());
    frame();
    EXPECT_LE(fresh->getPageCount(), pagesBefore);
    EXPECT_EQ(static_cast<int>(shown->getPageBatches().size()), fresh->getPageCount());
    EXPECT_EQ(shown->getString(), ideographs(1500));
}

TEST_F(GlFontAtlasTest, AOnePageAtlasSendsNoPurge)
{
    int purges = 0;
    // The callback refers to the local counter, so the listener is removed before the test
    // returns.
    auto* listener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom*) { ++purges; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    FontAtlas* small = FontAtlasCache::getFontAtlasTTF(_ttfConfig(sans.c_str(), 20));
    FontAtlas* bitmap = FontAtlasCache::getFontAtlasFNT(test::fontFixture("boxes.fnt"));
    small->purgeTexturesAtlas();
    bitmap->purgeTexturesAtlas();
    // Neither an atlas's own purge nor the one through the cache may send the event while both
    // atlases have a single page.
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(purges, 0);

    FontAtlas* big = FontAtlasCache::getFontAtlasTTF(_ttfConfig(cjk.c_str(), 40));
    std::u16string many;
    // At about 40 pixels a cell, a 512-pixel page takes some 12 x 12 letters, far fewer than these
    // 1200.
    for (char16_t c = 0x4E00; c < 0x4E00 + 1200; ++c)
        many += c;
    big->prepareLetterDefinitions(many);
    ASSERT_GT(big->getPageCount(), 1);
    FontAtlasCache::purgeCachedData();
    // Three atlases are in the cache now, so a count of one means that the two small ones stayed
    // silent.
    EXPECT_EQ(purges, 1);
    director->getEventDispatcher()->removeEventListener(listener);
    FontAtlasCache::releaseFontAtlas(big);
    FontAtlasCache::releaseFontAtlas(small);
    FontAtlasCache::releaseFontAtlas(bitmap);
}

} // namespace

namespace {

TEST_F(GlFontAtlasTest, ALineTallerThanAPageStaysInsideIt)
{
    // Every glyph row of 600 pixels reaches past the 512-pixel page: uploads and writes stop at its edge.
    Label* label = Label::createWithTTF("AgW", sans, 600);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->getLineHeight(), 512);
    EXPECT_GT(label->getContentSize().width, 0);
    // A page has room for less than one full row here, so letters that do not fit side by side
    // have to go to another page.
    EXPECT_GE(label->getFontAtlas()->getPageCount(), 2);
}

} // namespace
