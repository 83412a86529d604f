/*
 * Decodes ATC textures into 32-bit pixels with red in the lowest bits and alpha in the highest.
 * atitc_decode gets the block size from the flag and hands decodeLevel a small adapter, which
 * calls atitc_decode_block for each 4 x 4 block. That function builds a palette of four colours,
 * looks up the indices, adds alpha in the modes that store it separately and writes the block out.
 */
#include "platform/TextureDecoders.h"

#include "platform/TextureDecoderBlocks.h"

namespace kite {

using namespace blockdecode;

namespace {

size_t atitcBlockBytes(ATITCDecodeFlag flag)
{
    switch (flag) {
    case ATITCDecodeFlag::ATC_RGB:
        return 8;
    case ATITCDecodeFlag::ATC_EXPLICIT_ALPHA:
    case ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA:
        return 16;
    }
    return 0;
}

void decodeAtitcBlock(const uint8_t* block, uint32_t* out, int stride, int mode)
{
    atitc_decode_block(block, out, stride, static_cast<ATITCDecodeFlag>(mode));
}

// Colour 0 is 5:5:5 under the method bit; its green takes bits 4-9 and the top two of them again.
Rgb expandColour0(uint32_t c)
{
    return {((c >> 10) & 0x1F) << 3, (((c >> 4) & 0x3F) << 2) | ((c >> 8) & 0x3), (c & 0x1F) << 3};
}

// Takes a quarter of b from a: 100 and 80 give 80, while 10 and 80 stop at 0 instead of wrapping
// round in unsigned arithmetic.
uint32_t minusQuarter(uint32_t a, uint32_t b)
{
    const uint32_t quarter = b >> 2;
    return a > quarter ? a - quarter : 0;
}

} // namespace

void atitc_decode_block(const uint8_t* blockData, uint32_t* decodeData, int stride, ATITCDecodeFlag decodeFlag)
{
    if (atitcBlockBytes(decodeFlag) == 0)
        return;
    const bool rgb = decodeFlag == ATITCDecodeFlag::ATC_RGB;
    const uint8_t* colourBlock = rgb ? blockData : blockData + 8;
    const uint32_t c0 = readU16(colourBlock);
    const uint32_t c1 = readU16(colourBlock + 2);
    const Rgb e0 = expandColour0(c0);
    const Rgb e1 = expand565(c1);
    // The alpha helpers add into bits 24-31, so the palette must leave them zero in the two alpha
    // modes; starting from 255 would overflow the byte.
    const uint32_t alpha = rgb ? 0xFF000000u : 0;

    uint32_t palette[4];
    // With bit 15 of colour 0 clear, the entries run in order from colour 0 to colour 1, so the
    // second end point is index 3, not 1.
    if ((c0 & 0x8000) == 0) {
        palette[0] = pack(e0) | alpha;
        palette[1] = pack(twoThirdsOneThird(e0, e1)) | alpha;
        palette[2] = pack(twoThirdsOneThird(e1, e0)) | alpha;
        palette[3] = pack(e1) | alpha;
    } else {
        // Index 0 is black with no alpha of its own; the alpha modes add theirs.
        palette[0] = 0;
        // Per channel and floored at zero, so that no channel borrows from its neighbour.
        palette[1] = pack({minusQuarter(e0.r, e1.r), minusQuarter(e0.g, e1.g), minusQuarter(e0.b, e1.b)}) | alpha;
        palette[2] = pack(e0) | alpha;
        palette[3] = pack(e1) | alpha;
    }

    uint32_t pixels[16];
    applyColourIndices(colourBlock, palette, pixels);
    if (decodeFlag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA)
        addExplicitAlpha(blockData, pixels);
    else if (decodeFlag == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA)
        addInterpolatedAlpha(blockData, pixels);
    storeBlock(pixels, decodeData, stride);
}

bool atitc_decode(const uint8_t* encodeData, uint32_t* decodeData, int width, int height, ATITCDecodeFlag decodeFlag,
                  size_t dataLength)
{
    const size_t blockBytes = atitcBlockBytes(decodeFlag);
    // An unknown flag has to stop here: atitc_decode_block would write nothing, and decodeLevel
    // would then copy unset pixels for partial edge blocks.
    if (blockBytes == 0)
        return false;
    return decodeLevel(encodeData, decodeData, width, height, blockBytes, dataLength, decodeAtitcBlock,
                       static_cast<int>(decodeFlag));
}

} // namespace kite
