/*
 * Checks who owns the glyph text of a font configuration. A config either points at the caller's
 * characters or holds its own copy, and copying or assigning must preserve whichever it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "2d/TTFConfig.h"

using namespace kite;

namespace {

TEST(TTFConfigTest, DefaultsAreADynamicTwelvePixelFont)
{
    _ttfConfig config;
    EXPECT_EQ(config.fontFilePath, "");
    EXPECT_EQ(config.fontSize, 12);
    EXPECT_EQ(config.glyphs, GlyphCollection::DYNAMIC);
    EXPECT_EQ(config.customGlyphs, nullptr);
    EXPECT_FALSE(config.distanceFieldEnabled);
    EXPECT_EQ(config.outlineSize, 0);
    EXPECT_FALSE(config.ownsCustomGlyphs());
}

TEST(TTFConfigTest, CopiesOwnTheirGlyphTextAndBorrowedTextStaysBorrowed)
{
    const char* borrowed = "abc";
    _ttfConfig borrowing("f.ttf", 20, GlyphCollection::CUSTOM, borrowed);
    _ttfConfig borrowingCopy = borrowing;
    // Compares addresses, not text: a borrowed pointer is passed on unchanged.
    EXPECT_EQ(borrowingCopy.customGlyphs, borrowed);
    EXPECT_FALSE(borrowingCopy.ownsCustomGlyphs());

    auto* owning = new _ttfConfig("f.ttf", 20, GlyphCollection::CUSTOM);
    owning->setCustomGlyphs(std::string(64, 'q'));
    _ttfConfig copied(*owning);
    _ttfConfig assigned;
    assigned = *owning;
    // Deleting the source first proves that both copies hold separate text.
    delete owning;
    for (const _ttfConfig* config : {&copied, &assigned}) {
        EXPECT_TRUE(config->ownsCustomGlyphs());
        EXPECT_EQ(std::string(config->customGlyphs), std::string(64, 'q'));
    }

    assigned = borrowing;
    EXPECT_EQ(assigned.customGlyphs, borrowed);
    // Self-assignment must not release the text before copying it; the owning config below is the
    // harder case.
    assigned = assigned;
    EXPECT_EQ(assigned.customGlyphs, borrowed);
    copied = copied;
    EXPECT_EQ(std::string(copied.customGlyphs), std::string(64, 'q'));
}

} // namespace
