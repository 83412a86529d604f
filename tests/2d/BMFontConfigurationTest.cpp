/*
 * Runs the bitmap font parser over small text and binary files and checks the counts, fields and
 * failures that come out. The binary files are put together from byte helpers, written to a
 * temporary folder and read back through BMFontConfiguration::create. A further test covers the
 * path cache behind FNTConfigLoadFile, and the last one replays a folder of seed files.
 * Configurations stay in the autorelease pool until it is cleared, so pointers to them must not
 * outlive a test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "2d/BMFontConfiguration.h"
#include "2d/FontFNT.h"
#include "base/AutoreleasePool.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// Low byte first, so 300 (0x012C) becomes 0x2C 0x01. Bits above the sixteenth are dropped, which
// is why callers mask or split larger values themselves.
std::string u16le(unsigned v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string u32le(unsigned v)
{
    return u16le(v & 0xFFFF) + u16le(v >> 16);
}

// One type byte, then the size in four bytes, then the body. The size leaves out these five
// leading bytes.
std::string block(int type, const std::string& body)
{
    return std::string(1, static_cast<char>(type)) + u32le(static_cast<unsigned>(body.size())) + body;
}

// Makes 20 bytes: the id in four, seven fields of two each, and two closing bytes. Negative
// offsets are stored as two's complement, so -1 becomes 0xFFFF. The closing bytes need their
// explicit length because the first of them is zero and would end a plain literal.
std::string charRecord(unsigned id, unsigned x, unsigned y, unsigned w, unsigned h, int xoff, int yoff, int adv)
{
    return u32le(id) + u16le(x) + u16le(y) + u16le(w) + u16le(h) + u16le(static_cast<unsigned>(xoff) & 0xFFFF) +
           u16le(static_cast<unsigned>(yoff) & 0xFFFF) + u16le(static_cast<unsigned>(adv) & 0xFFFF) +
           std::string("\0\x0f", 2);
}

// Makes 10 bytes, unpadded: two ids of four bytes and a signed amount of two.
std::string kerningRecord(unsigned first, unsigned second, int amount)
{
    return u32le(first) + u32le(second) + u16le(static_cast<unsigned>(amount) & 0xFFFF);
}

// Each case writes one file and names what the configuration must hold afterwards.
struct ParseCase
{
    // Also used as the file name, so it must be unique in the table and valid in a path.
    const char* name;
    std::string content;
    // When false, create must return null and the counts below are not looked at.
    bool parses;
    size_t characters;
    size_t kernings;
    int lineHeight;
};

class BMFontConfigurationTest : public ::testing::Test
{
protected:
    // The path cache is shared by all tests, so it is emptied here; clearing the pool then lets go
    // of the configurations the test created.
    void TearDown() override
    {
        FontFNT::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The name may contain a folder, as in "sub/text.fnt", which the atlas name checks rely on.
    BMFontConfiguration* load(const std::string& name, const std::string& content)
    {
        return BMFontConfiguration::create(folder.write(name, content));
    }
    test::TempFolder folder;
};

// The four paddings differ so that a swapped order is noticed. The count of 2 is the same for
// cases with no char line and with four, so the results show that the lines themselves are
// counted.
const std::string kHeader = "info face=\"t\" size=8 padding=1,2,3,4 spacing=1,1\n"
                            "common lineHeight=12 base=9 scaleW=256 scaleH=256 pages=1\n"
                            "page id=0 file=\"page.png\"\n"
                            "chars count=2\n";

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsTable)
{
    const std::string binaryHead = std::string("BMF\x03", 4);
    const std::string twoChars = charRecord(65, 1, 2, 3, 4, 0, 1, 5) + charRecord(66, 5, 6, 7, 8, -1, 2, 9);
    // In binary_truncated_block the header announces 40 bytes but only 25 follow, so not even the
    // one whole record among them is read. In binary_short_blocks the body is 45 bytes long, which
    // makes two records of 20 and a rest of 5. binary_block_header_cut ends after three of the
    // five header bytes.
    const ParseCase cases[] = {
        {"text",
         kHeader + "char id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=1 xadvance=5\n"
                   "char id=66 x=5 y=6 width=7 height=8 xoffset=-1 yoffset=2 xadvance=9\n"
                   "kernings count=1\nkerning first=65 second=66 amount=-2\n",
         true, 2, 1, 12},
        // The last line counts only when a line feed ends it.
        {"last_kerning_without_line_feed",
         kHeader + "char id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=1 xadvance=5\n"
                   "kerning first=65 second=66 amount=-2",
         true, 1, 0, 12},
        {"no_char_lines", kHeader, true, 0, 0, 12},
        {"empty", "", false, 0, 0, 0},
        {"first_byte_zero", std::string("\0common lineHeight=12\n", 22), false, 0, 0, 0},
        // A value that is no number is not read.
        {"line_height_not_a_number", "common lineHeight=abc\nchar id=65 x=1\n", true, 1, 0, 0},
        {"binary",
         binaryHead + block(2, u16le(12) + std::string(13, '\0')) + block(3, "page.png" + std::string(1, '\0')) +
             block(4, twoChars) + block(5, kerningRecord(65, 66, -2)),
         true, 2, 1, 12},
        {"binary_header_only", binaryHead, true, 0, 0, 0},
        // 30 bytes of kerning are three pairs.
        {"binary_30_byte_kerning",
         binaryHead + block(4, twoChars) +
             block(5, kerningRecord(65, 66, -1) + kerningRecord(66, 65, -2) + kerningRecord(65, 65, 3)),
         true, 2, 3, 0},
        // A block claiming more bytes than remain ends the reading; what came before stays.
        {"binary_truncated_block", binaryHead + block(2, u16le(12)) + block(4, twoChars).substr(0, 30), true, 0, 0, 12},
        {"binary_block_header_cut", binaryHead + block(4, twoChars) + std::string("\x05\x0a\x00", 3), true, 2, 0, 0},
        // Blocks shorter than their fields are skipped; a chars block keeps its whole records.
        {"binary_short_blocks", binaryHead + block(1, "xx") + block(2, "x") + block(4, twoChars + "short"), true, 2, 0,
         0},
        {"binary_unknown_block", binaryHead + block(9, "whatever") + block(2, u16le(7)), true, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontConfiguration* config = load(std::string(c.name) + ".fnt", c.content);
        // Compares being null with the expectation, so a file that parses against expectation
        // fails as well.
        ASSERT_EQ(config != nullptr, c.parses);
        if (!config)
            continue;
        EXPECT_EQ(config->getCharacterDefinitions().size(), c.characters);
        // Both sizes can be held against one number because no case in the table repeats an id.
        EXPECT_EQ(config->getCharacterSet().size(), c.characters);
        EXPECT_EQ(config->getKerningAmounts().size(), c.kernings);
        EXPECT_EQ(config->getCommonHeight(), c.lineHeight);
    }
    EXPECT_EQ(BMFontConfiguration::create(folder.path() + "missing.fnt"), nullptr);
}

TEST_F(BMFontConfigurationTest, FieldsLandWhereTheFormsPutThem)
{
    BMFontConfiguration* text =
        load("sub/text.fnt", kHeader + "char id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=1 xadvance=5\n"
                                       "char id=66 x=5 y=6 width=7 height=8 xoffset=-1 yoffset=2 xadvance=9\n"
                                       "char id=66 x=50 y=60 width=70 height=80 xoffset=-10 yoffset=20 xadvance=90\n"
                                       "char id=67 y=7 x=3 width=2\n"
                                       "kerning first=65 second=66 amount=-2\n");
    ASSERT_NE(text, nullptr);
    // Padding is read in the order top, right, bottom, left.
    EXPECT_EQ(text->getPadding().top, 1);
    EXPECT_EQ(text->getPadding().right, 2);
    EXPECT_EQ(text->getPadding().bottom, 3);
    EXPECT_EQ(text->getPadding().left, 4);
    // The image sits next to the file.
    EXPECT_EQ(text->getAtlasName(), folder.path() + "sub/page.png");
    // The later of two definitions of one id is the one found; "x=" is not taken for "xoffset=".
    const _BMFontDef& b = text->getCharacterDefinitions().at(66);
    EXPECT_EQ(b.rect.origin.x, 50);
    EXPECT_EQ(b.rect.origin.y, 60);
    EXPECT_EQ(b.rect.size.width, 70);
    EXPECT_EQ(b.rect.size.height, 80);
    EXPECT_EQ(b.xoffset, -10);
    EXPECT_EQ(b.yoffset, 20);
    EXPECT_EQ(b.xadvance, 90);
    // The order list keeps an entry for each char line, repeated ids included, whereas the map
    // holds one definition per id.
    EXPECT_EQ(text->getDefinitionOrder(), (std::vector<uint32_t>{65, 66, 66, 67}));
    // Keys are looked for in order: "y=" before "x=" is passed over, and once "y=" is missing
    // after "x=" the rest of the line is not read.
    const _BMFontDef& c = text->getCharacterDefinitions().at(67);
    EXPECT_EQ(c.rect.origin.x, 3);
    EXPECT_EQ(c.rect.origin.y, 0);
    EXPECT_EQ(c.rect.size.width, 0);
    EXPECT_EQ(text->getKerningAmounts().at(BMFontConfiguration::kerningKey(65, 66)), -2);

    // The paddings sit at bytes 7 to 10 of the first block, after seven filler bytes. The page
    // block holds two names, each ended by a zero byte, and the first one becomes the atlas name.
    const std::string binary =
        std::string("BMF\x03", 4) + block(1, std::string(7, '\0') + "\x01\x02\x03\x04" + std::string(3, '\0')) +
        block(3, "img.png" + std::string(1, '\0') + "second.png" + std::string(1, '\0')) +
        block(4, charRecord(0x10041, 1, 2, 3, 4, -5, 6, -7)) + block(5, kerningRecord(0x8001, 0x12345, -4));
    BMFontConfiguration* bin = load("sub/bin.fnt", binary);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->getPadding().top, 1);
    EXPECT_EQ(bin->getPadding().right, 2);
    EXPECT_EQ(bin->getPadding().bottom, 3);
    EXPECT_EQ(bin->getPadding().left, 4);
    EXPECT_EQ(bin->getAtlasName(), folder.path() + "sub/img.png");
    // This id needs more than 16 bits, so it is found only if all four bytes were read.
    const _BMFontDef& d = bin->getCharacterDefinitions().at(0x10041);
    EXPECT_EQ(d.rect.size.height, 4);
    EXPECT_EQ(d.xoffset, -5);
    EXPECT_EQ(d.yoffset, 6);
    EXPECT_EQ(d.xadvance, -7);
    // Keys are built unsigned: ids at 0x8000 and above must not overflow, and the second id
    // keeps its low 16 bits.
    EXPECT_EQ(bin->getKerningAmounts().count(0x80012345u), 1u);
    // 0x8001 fills the upper half of the key and 0x12345 is cut to 0x2345, which together give
    // 0x80012345.
    EXPECT_EQ(bin->getKerningAmounts().at(0x80012345u), -4);
}

TEST_F(BMFontConfigurationTest, LongLinesAreReadToTheirFirst511Bytes)
{
    // The amount sits past byte 511 of its line: it is not read.
    const std::string padded = "kerning first=65 second=66 " + std::string(500, ' ') + "amount=-2\n";
    BMFontConfiguration* config = load("long.fnt", "char id=65\n" + padded);
    ASSERT_NE(config, nullptr);
    // The text before the spaces is 27 bytes long, so the amount starts at offset 527. The pair is
    // still recorded, with 0 as its amount; at() would throw if it were missing.
    EXPECT_EQ(config->getKerningAmounts().at(BMFontConfiguration::kerningKey(65, 66)), 0);
}

TEST_F(BMFontConfigurationTest, TheCacheKeepsOneConfigurationPerPathUntilPurged)
{
    const std::string path = folder.write("cached.fnt", kHeader + "char id=65\n");
    BMFontConfiguration* first = FNTConfigLoadFile(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile(path), first);
    // Same path, new content: the cached configuration still has one character, and the second one
    // appears after the purge.
    folder.write("cached.fnt", kHeader + "char id=65\nchar id=66\n");
    EXPECT_EQ(FNTConfigLoadFile(path)->getCharacterDefinitions().size(), 1u) << "read once";
    FontFNT::purgeCachedData();
    EXPECT_EQ(FNTConfigLoadFile(path)->getCharacterDefinitions().size(), 2u) << "read again after the purge";
    EXPECT_EQ(FNTConfigLoadFile(folder.path() + "none.fnt"), nullptr);
}

} // namespace

namespace {

// The fuzz target's corpus (tools/fuzz/corpus/bmfont) replays here: every seed parses without a fault.
TEST(BMFontCorpusTest, EverySeedParsesWithoutAFault)
{
    // The iterator throws when this folder does not exist, which fails the test.
    const std::filesystem::path corpus = std::filesystem::path(KITE_SOURCE_DIR) / "tools/fuzz/corpus/bmfont";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        BMFontConfiguration* config = BMFontConfiguration::create(entry.path().string());
        // Other seeds may be refused with null; for them it is enough that create returns.
        if (config && (entry.path().filename() == "text.fnt" || entry.path().filename() == "binary.fnt")) {
            EXPECT_EQ(config->getCharacterDefinitions().size(), 15u);
            EXPECT_EQ(config->getKerningAmounts().size(), 1u);
        }
        ++seeds;
    }
    // Without a lower bound, an empty folder would pass without having tested anything.
    EXPECT_GE(seeds, 10);
    // There is no fixture here to do this after the test.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
