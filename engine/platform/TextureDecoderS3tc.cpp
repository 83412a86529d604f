/*
 * Decodes DXT1, DXT3 and DXT5 textures into 32-bit pixels with red in the lowest bits. s3tc_decode
 * gets the block size from the flag and lets decodeLevel walk the blocks, which reaches
 * s3tc_decode_block through an adapter that turns the int mode back into the flag. Each block goes
 * from palette to indexed pixels, takes its separate alpha if it has one, and is stored with the
 * caller's stride.
 */
#include "platform/TextureDecoders.h"

#include "platform/TextureDecoderBlocks.h"

namespace kite {

using namespace blockdecode;

namespace {

size_t s3tcBlockBytes(S3TCDecodeFlag flag)
{
    switch (flag) {
    case S3TCDecodeFlag::DXT1:
        return 8;
    case S3TCDecodeFlag::DXT3:
    case S3TCDecodeFlag::DXT5:
        return 16;
    }
    return 0;
}

void decodeS3tcBlock(const uint8_t* block, uint32_t* out, int stride, int mode)
{
    s3tc_decode_block(block, out, stride, static_cast<S3TCDecodeFlag>(mode));
}

} // namespace

void s3tc_decode_block(const uint8_t* blockData, uint32_t* decodeData, int stride, S3TCDecodeFlag decodeFlag)
{
    if (s3tcBlockBytes(decodeFlag) == 0)
        return;
    const bool dxt1 = decodeFlag == S3TCDecodeFlag::DXT1;
    // The 16-byte formats put 8 bytes of alpha ahead of the colours.
    const uint8_t* colourBlock = dxt1 ? blockData : blockData + 8;
    const uint32_t c0 = readU16(colourBlock);
    const uint32_t c1 = readU16(colourBlock + 2);
    const Rgb e0 = expand565(c0);
    const Rgb e1 = expand565(c1);
    // DXT3 and DXT5 bring their own alpha, added per pixel below.
    const uint32_t alpha = dxt1 ? 0xFF000000u : 0;

    uint32_t palette[4];
    palette[0] = pack(e0) | alpha;
    palette[1] = pack(e1) | alpha;
    // Compares the raw 16-bit values, not the expanded colours. Their order matters only in DXT1;
    // the other two formats get four opaque colours either way.
    if (!dxt1 || c0 > c1) {
        palette[2] = pack(twoThirdsOneThird(e0, e1)) | alpha;
        palette[3] = pack(twoThirdsOneThird(e1, e0)) | alpha;
    } else {
        // The halfway colour, 248 and 0 giving 124; index 3 becomes fully transparent black.
        palette[2] = pack({(e0.r + e1.r) >> 1, (e0.g + e1.g) >> 1, (e0.b + e1.b) >> 1}) | alpha;
        palette[3] = 0;
    }

    uint32_t pixels[16];
    applyColourIndices(colourBlock, palette, pixels);
    if (decodeFlag == S3TCDecodeFlag::DXT3)
        addExplicitAlpha(blockData, pixels);
    else if (decodeFlag == S3TCDecodeFlag::DXT5)
        addInterpolatedAlpha(blockData, pixels);
    storeBlock(pixels, decodeData, stride);
}

bool s3tc_decode(const uint8_t* encodeData, uint32_t* decodeData, int width, int height, S3TCDecodeFlag decodeFlag,
                 size_t dataLength)
{
    const size_t blockBytes = s3tcBlockBytes(decodeFlag);
    if (blockBytes == 0)
        return false;
    return decodeLevel(encodeData, decodeData, width, height, blockBytes, dataLength, decodeS3tcBlock,
                       static_cast<int>(decodeFlag));
}

} // namespace kite
