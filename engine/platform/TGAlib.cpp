/*
 * Decodes TGA types 2, 3 and 10 from memory into a malloc'ed pixel buffer, swapping the first and
 * third bytes of 24 and 32-bit pixels. tgaLoadBuffer() runs the steps in order: read the header,
 * check type, sides and depth, compare the data length with what the picture needs, allocate,
 * decode, flip. Once the descriptor exists, failures are reported in its status, so a non-null
 * result is not yet a success. The caller releases descriptor and pixels together with
 * tgaDestroy().
 */
#include "platform/TGAlib.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Data.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"

namespace kite {

namespace {

constexpr unsigned long kHeaderSize = 18;

unsigned int readLE16(const unsigned char* p)
{
    // Low byte first, whatever the host's byte order or the alignment of p: 0x40, 0x01 gives 320.
    return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8);
}

// Pixels start after the header, the image ID field and any colour map.
uint64_t pixelDataOffset(const unsigned char* buffer)
{
    uint64_t offset = kHeaderSize + buffer[0];
    if (buffer[1] == 1) {
        const uint64_t entries = readLE16(buffer + 5);
        // Rounds entry bits up to whole bytes, so 15 bits take 2. With 256 entries of 24 bits and
        // no image ID, pixels start at 18 + 256 × 3 = 786.
        const uint64_t entryBytes = (buffer[7] + 7u) / 8u;
        offset += entries * entryBytes;
    }
    return offset;
}

// Admits only whole-byte depths up to 32 bits. The decoders rely on this when they divide the
// depth by 8 and when they use a 4-byte pixel buffer.
bool depthFitsType(unsigned char type, unsigned char depth)
{
    if (type == 3)
        return depth == 8 || depth == 16;
    return depth == 16 || depth == 24 || depth == 32;
}

// Byte count of the pixels, or 0 when it would not fit the int-sized lengths images use.
size_t pixelBytes(const tImageTGA* info)
{
    // Widened before multiplying, so the product cannot wrap ahead of the check: 30000 × 30000 × 4
    // is 3,600,000,000, above INT_MAX, and yields 0.
    const uint64_t bytes = static_cast<uint64_t>(info->width) * static_cast<uint64_t>(info->height) *
                           static_cast<uint64_t>(info->pixelDepth / 8);
    return bytes > static_cast<uint64_t>(INT_MAX) ? 0 : static_cast<size_t>(bytes);
}

// The fewest bytes of run-length data that can describe the picture: runs of 128 pixels, each a
// packet header and one pixel.
uint64_t smallestRLEBytes(const tImageTGA* info)
{
    const uint64_t total = static_cast<uint64_t>(info->width) * static_cast<uint64_t>(info->height);
    // 300 pixels at 24 bits need (300 + 127) / 128 = 3 packets of 1 + 3 bytes, so 12 bytes.
    return (total + 127) / 128 * (1u + info->pixelDepth / 8u);
}

// False when the data ends before the last pixel.
bool loadRLEImageData(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info)
{
    const unsigned int bytesPerPixel = info->pixelDepth / 8;
    const size_t total = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    uint64_t step = pixelDataOffset(buffer);
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned int remaining = 0;
    bool runPacket = false;
    bool firstOfPacket = false;
    // Counts pixels rather than packets: a packet may run across rows, and one that claims more
    // pixels than are left is cut off here instead of writing past the buffer.
    for (size_t i = 0; i < total; ++i) {
        if (remaining == 0) {
            if (step + 1 > bufSize)
                return false;
            const unsigned char header = buffer[step++];
            // The top bit marks a run and the low seven bits hold the count minus one: 0x83
            // repeats one pixel 4 times, 0x03 is followed by 4 separate pixels.
            runPacket = (header & 0x80) != 0;
            remaining = (header & 0x7F) + 1u;
            firstOfPacket = true;
        }
        // A run reads its pixel once, a raw packet reads one per turn. The swap sits inside this
        // branch because a repeated pixel is already swapped.
        if (firstOfPacket || !runPacket) {
            if (step + bytesPerPixel > bufSize)
                return false;
            std::memcpy(pixel, buffer + step, bytesPerPixel);
            step += bytesPerPixel;
            if (bytesPerPixel >= 3) {
                const unsigned char blue = pixel[0];
                pixel[0] = pixel[2];
                pixel[2] = blue;
            }
            firstOfPacket = false;
        }
        std::memcpy(info->imageData + i * bytesPerPixel, pixel, bytesPerPixel);
        --remaining;
    }
    return true;
}

} // namespace

// Checks the length before each field, so a short buffer fails with the earlier fields already
// set: 15 bytes fill type and width, then return false.
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info)
{
    if (bufSize < 3)
        return false;
    info->type = buffer[2];
    if (bufSize < 14)
        return false;
    // The signed cast turns a stored 40000 into -25536, which tgaLoadBuffer() rejects as negative.
    info->width = static_cast<signed short>(readLE16(buffer + 12));
    if (bufSize < 16)
        return false;
    info->height = static_cast<signed short>(readLE16(buffer + 14));
    if (bufSize < 17)
        return false;
    info->pixelDepth = buffer[16];
    if (bufSize < kHeaderSize)
        return false;
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

// The caller must have allocated imageData for width × height × depth / 8 bytes; only the source
// length is checked here.
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info)
{
    if (bufSize < kHeaderSize || info->width < 0 || info->height < 0)
        return false;
    const unsigned int bytesPerPixel = info->pixelDepth / 8;
    const uint64_t total = static_cast<uint64_t>(info->width) * static_cast<uint64_t>(info->height) * bytesPerPixel;
    const uint64_t offset = pixelDataOffset(buffer);
    if (offset + total > bufSize)
        return false;

    std::memcpy(info->imageData, buffer + offset, static_cast<size_t>(total));
    if (bytesPerPixel >= 3) {
        for (uint64_t i = 0; i < total; i += bytesPerPixel) {
            const unsigned char blue = info->imageData[i];
            info->imageData[i] = info->imageData[i + 2];
            info->imageData[i + 2] = blue;
        }
    }
    return true;
}

void tgaFlipImage(tImageTGA* info)
{
    const size_t rowBytes = static_cast<size_t>(info->width) * (info->pixelDepth / 8);
    unsigned char* row = static_cast<unsigned char*>(std::malloc(rowBytes > 0 ? rowBytes : 1));
    if (!row)
        return;
    // Halving rounds down, so the middle row of an odd height stays put: height 5 swaps rows 0 and
    // 4, then 1 and 3.
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + static_cast<size_t>(y) * rowBytes;
        unsigned char* bottom = info->imageData + static_cast<size_t>(info->height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    // Clearing the flag signals success. When the row buffer cannot be allocated it stays set, and
    // tgaLoadBuffer() turns that into an error status.
    info->flipped = 0;
}

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size)
{
    if (!buffer)
        return nullptr;
    // Zeroed memory leaves imageData null, so tgaDestroy() works on a descriptor returned before
    // the pixels are allocated.
    tImageTGA* info = static_cast<tImageTGA*>(std::calloc(1, sizeof(tImageTGA)));
    if (!info)
        return nullptr;
    const unsigned long length = size > 0 ? static_cast<unsigned long>(size) : 0;

    if (!tgaLoadHeader(buffer, length, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = info->type == 1 ? TGA_ERROR_INDEXED_COLOR : TGA_ERROR_UNSUPPORTED_TYPE;
        return info;
    }
    const int maxSide = Image::getMaxImageSide();
    if (info->width < 0 || info->height < 0 || info->width > maxSide || info->height > maxSide ||
        !depthFitsType(info->type, info->pixelDepth)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    const size_t bytes = pixelBytes(info);
    // Zero is also the true size of a picture with an empty side, so it means overflow only when
    // both sides are non-zero.
    if (bytes == 0 && info->width != 0 && info->height != 0) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    // Raw pixels must all be present, and run-length data must be at least as long as the
    // smallest encoding of the picture; checking first avoids a large allocation for a short file.
    const uint64_t needed = info->type == 10 ? smallestRLEBytes(info) : bytes;
    if (pixelDataOffset(buffer) + needed > length) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    // Asks for at least one byte because malloc(0) may return null, which would look like a failed
    // allocation for an empty picture.
    info->imageData = static_cast<unsigned char*>(std::malloc(bytes > 0 ? bytes : 1));
    if (!info->imageData) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }

    // On failure the partly filled pixels stay attached to the descriptor for tgaDestroy() to
    // free.
    if (info->type == 10 ? !loadRLEImageData(buffer, length, info) : !tgaLoadImageData(buffer, length, info)) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }

    info->status = TGA_OK;
    if (info->flipped) {
        tgaFlipImage(info);
        if (info->flipped)
            info->status = TGA_ERROR_MEMORY;
    }
    return info;
}

tImageTGA* tgaLoad(const char* filename)
{
    FileUtils* files = FileUtils::getInstance();
    if (!filename || !files)
        return nullptr;
    const Data data = files->getDataFromFile(filename);
    if (data.isNull())
        return nullptr;
    // Pixels are copied into their own buffer, so the file data can go when this returns.
    return tgaLoadBuffer(data.getBytes(), static_cast<long>(data.getSize()));
}

void tgaDestroy(tImageTGA* info)
{
    if (!info)
        return;
    // Pixels go first, as their pointer lives in the descriptor; free() ignores a null one.
    std::free(info->imageData);
    std::free(info);
}

} // namespace kite
