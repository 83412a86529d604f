#pragma once

#include <cstdlib>
#include <string>

#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "platform/linux/freetype/TextRasterizer.h"
#include "support/HeadlessDirectorFixture.h"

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
