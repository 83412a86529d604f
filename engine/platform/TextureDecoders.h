#pragma once

#include <cstddef>
#include <cstdint>

// Software decoders for compressed texture formats, used when the GPU cannot sample them.
// Every decoder that reads a variable amount of data takes the number of bytes it may read as its
// last argument and refuses, without writing, when the width and height need more.

namespace kite {

enum class S3TCDecodeFlag
{
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

enum class ATITCDecodeFlag
{
    ATC_RGB = 1,
    ATC_EXPLICIT_ALPHA = 3,
    ATC_INTERPOLATED_ALPHA = 5,
};

// Decodes S3TC blocks into width x height RGBA8888 words (bytes R, G, B, A in memory), rows
// width words apart, into a buffer that the caller zero-filled. A level narrower or lower than 4
// pixels is left untouched; other sizes read ((width + 3) / 4) x ((height + 3) / 4) blocks of 8
// (DXT1) or 16 bytes and write only the pixels inside the level. Returns false, writing nothing,
// for a negative size or when dataLength is short of the blocks the size needs.
bool s3tc_decode(const uint8_t* encodeData, uint32_t* decodeData, int width, int height, S3TCDecodeFlag decodeFlag,
                 size_t dataLength);

// Decodes one full block (8 or 16 bytes by the mode) into 4 x 4 words at decodeData, rows stride
// words apart.
void s3tc_decode_block(const uint8_t* blockData, uint32_t* decodeData, int stride, S3TCDecodeFlag decodeFlag);

// ATC counterparts of the two functions above, with the same sizes, layout and results.
bool atitc_decode(const uint8_t* encodeData, uint32_t* decodeData, int width, int height, ATITCDecodeFlag decodeFlag,
                  size_t dataLength);
void atitc_decode_block(const uint8_t* blockData, uint32_t* decodeData, int stride, ATITCDecodeFlag decodeFlag);

// Decodes ETC1 blocks covering width x height rounded up to multiples of 4 and writes the pixels
// inside width x height: pixelSize 3 gives R, G, B bytes, 2 gives little-endian RGB565 words.
// Rows are stride bytes apart. Returns 0 on success; -1, writing nothing, for another pixel size,
// a stride shorter than a row, or dataLength short of ((width + 3) / 4) x ((height + 3) / 4) x 8.
int etc1_decode_image(const uint8_t* pIn, uint8_t* pOut, unsigned width, unsigned height, unsigned pixelSize,
                      unsigned stride, size_t dataLength);

// The 16-byte PKM 1.0 header in front of ETC1 data. Each reads exactly 16 bytes.
bool etc1_pkm_is_valid(const uint8_t* pHeader);
unsigned etc1_pkm_get_width(const uint8_t* pHeader);
unsigned etc1_pkm_get_height(const uint8_t* pHeader);

// Decodes PVRTC (version 1) data, 4 bits per pixel or, with do2bitMode, 2 bits per pixel, into
// width x height RGBA8888 pixels (bytes R, G, B, A). The data holds max(width / 4 or 8, 2) x
// max(height / 4, 2) blocks of 8 bytes in twiddled order; both block counts must be powers of two
// that cover the size. Returns false when the size or dataLength does not fit; the output is then
// cleared to transparent black when the size is valid, and left untouched otherwise.
bool PVRTDecompressPVRTC(const uint8_t* compressedData, int width, int height, uint8_t* resultImage, bool do2bitMode,
                         size_t dataLength);

} // namespace kite
