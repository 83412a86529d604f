#pragma once

#include <cstdlib>
#include <string>

#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "platform/FileUtils.h"
#include "platform/linux/freetype/TextRasterizer.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"

namespace kite::test {

// The file fontconfig picks for a family out of the fixture's fonts.conf.
inline std::string fontFile(const char* family)
{
    static const bool configured = [] {
        setenv("FONTCONFIG_FILE", KITE_TEST_FIXTURES "/fonts/fonts.conf", 1);
        TextRasterizer::destroyInstance();
        return true;
    }();
    (void)configured;
    return TextRasterizer::getInstance()->resolveFontFile(family);
}

// The first half of the sans font, written in the folder as cut.ttf: a font FreeType cannot read.
// Empty when the font cannot be found.
inline std::string cutFont(const TempFolder& folder)
{
    const Data whole = FileUtils::getInstance()->getDataFromFile(fontFile("DejaVu Sans"));
    if (whole.isNull())
        return {};
    return folder.write("cut.ttf", std::string(reinterpret_cast<const char*>(whole.getBytes()),
                                               static_cast<size_t>(whole.getSize()) / 2));
}

inline std::string fontFixture(const char* name)
{
    return std::string(KITE_TEST_FIXTURES) + "/fonts/" + name;
}

// A headless director for label tests. Labels hold their atlases only while they live: once the
// frame's pool has drained, the atlas cache must be empty again.
class LabelFixture : public HeadlessDirectorFixture
{
protected:
    LabelFixture(const char* name = "labels", int width = 256, int height = 64)
        : HeadlessDirectorFixture(name, width, height)
    {
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (Director::peekInstance() && director->getRunningScene())
            director->getRunningScene()->removeAllChildren();
        HeadlessDirectorFixture::TearDown();
        EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u) << "an atlas outlived its labels";
        FontFNT::purgeCachedData();
    }
    // Draws one frame and leaves it in the view.
    void frame() { director->mainLoop(); }
};

} // namespace kite::test
