/*
 * Turns encoded picture bytes into pixels or block-compressed mipmap levels for a texture, and
 * writes pixels back as PNG or JPEG. File loads end in initWithImageData, which strips outer
 * compression, picks a format from the leading bytes and calls one decoder. The decoder fills the
 * buffer, size, pixel format and, for PVR, DDS and KTX, the level table; device capabilities
 * decide whether blocks are kept or decoded in software. How the buffers were allocated is
 * recorded in _unpack, which the destructor follows. No decoder releases an earlier buffer, so an
 * object takes one successful load.
 */
#include "platform/Image.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>

#include "base/Configuration.h"
#include "base/Data.h"
#include "base/Utils.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/TGAlib.h"
#include "platform/TextureDecoders.h"

namespace kite {

// Encoded picture used when initWithImageData gets a null pointer.
extern const unsigned char vorl_default_image[1428];

namespace {

// Must equal the array size above, since it is passed on as the data length.
constexpr long kDefaultImageLength = 1428;
// Both PVR versions have a header of this size. The loaders compare the data length with these
// constants before reading header fields at fixed offsets; the last PVR v3 field read, at 48, ends
// exactly at 52.
constexpr int64_t kPVRHeaderSize = 52;
constexpr int64_t kDDSHeaderSize = 128;
constexpr int64_t kKTXHeaderSize = 64;
constexpr int64_t kPKMHeaderSize = 16;
// Four bytes of tag, then the stream's offset and its length, both 32-bit.
constexpr int64_t kNSWFHeaderSize = 12;
// Every pixel buffer and level length must fit the int that mipmap levels and textures carry.
constexpr uint64_t kMaxPixelBytes = INT_MAX;

// Process-wide setting for PVR v2 files, taken at the time of loading.
bool _PVRHaveAlphaPremultiplied = false;

// Pixel type as stored in the low byte of the v2 flags. Values count up from 0x10, so RGBA8888 is
// 0x12 and A8 is 0x1B; inserting an entry in the middle would shift the rest away from the file
// format.
enum class PVR2TexturePixelFormat : unsigned char
{
    RGBA4444 = 0x10,
    RGBA5551,
    RGBA8888,
    RGB565,
    RGB555,
    RGB888,
    I8,
    AI88,
    PVRTC2BPP_RGBA,
    PVRTC4BPP_RGBA,
    BGRA8888,
    A8,
};

// Small values name compressed formats. The others spell the channels in the low four bytes and
// their bit widths in the high four: RGB565 has 'r', 'g', 'b' below and 5, 6, 5 above.
enum class PVR3TexturePixelFormat : uint64_t
{
    PVRTC2BPP_RGB = 0ULL,
    PVRTC2BPP_RGBA = 1ULL,
    PVRTC4BPP_RGB = 2ULL,
    PVRTC4BPP_RGBA = 3ULL,
    ETC1 = 6ULL,
    DXT1 = 7ULL,
    DXT3 = 9ULL,
    DXT5 = 11ULL,
    BGRA8888 = 0x0808080861726762ULL,
    RGBA8888 = 0x0808080861626772ULL,
    RGBA4444 = 0x0404040461626772ULL,
    RGBA5551 = 0x0105050561626772ULL,
    RGB565 = 0x0005060500626772ULL,
    RGB888 = 0x0008080800626772ULL,
    A8 = 0x0000000800000061ULL,
    L8 = 0x000000080000006CULL,
    LA88 = 0x000008080000616CULL,
};

// A pixel type without an entry here, such as RGB555, fails the load.
const std::map<PVR2TexturePixelFormat, PixelFormat> v2_pixel_formathash = {
    {PVR2TexturePixelFormat::RGBA4444, PixelFormat::RGBA4444},
    {PVR2TexturePixelFormat::RGBA5551, PixelFormat::RGB5A1},
    {PVR2TexturePixelFormat::RGBA8888, PixelFormat::RGBA8888},
    {PVR2TexturePixelFormat::RGB565, PixelFormat::RGB565},
    {PVR2TexturePixelFormat::RGB888, PixelFormat::RGB888},
    {PVR2TexturePixelFormat::I8, PixelFormat::I8},
    {PVR2TexturePixelFormat::AI88, PixelFormat::AI88},
    {PVR2TexturePixelFormat::PVRTC2BPP_RGBA, PixelFormat::PVRTC2A},
    {PVR2TexturePixelFormat::PVRTC4BPP_RGBA, PixelFormat::PVRTC4A},
    {PVR2TexturePixelFormat::BGRA8888, PixelFormat::BGRA8888},
    {PVR2TexturePixelFormat::A8, PixelFormat::A8},
};

// Names differ between the two sides: one luminance channel becomes I8, luminance with alpha AI88,
// and RGBA5551 becomes RGB5A1.
const std::map<PVR3TexturePixelFormat, PixelFormat> v3_pixel_formathash = {
    {PVR3TexturePixelFormat::PVRTC2BPP_RGB, PixelFormat::PVRTC2},
    {PVR3TexturePixelFormat::PVRTC2BPP_RGBA, PixelFormat::PVRTC2A},
    {PVR3TexturePixelFormat::PVRTC4BPP_RGB, PixelFormat::PVRTC4},
    {PVR3TexturePixelFormat::PVRTC4BPP_RGBA, PixelFormat::PVRTC4A},
    {PVR3TexturePixelFormat::ETC1, PixelFormat::ETC},
    {PVR3TexturePixelFormat::BGRA8888, PixelFormat::BGRA8888},
    {PVR3TexturePixelFormat::RGBA8888, PixelFormat::RGBA8888},
    {PVR3TexturePixelFormat::RGBA4444, PixelFormat::RGBA4444},
    {PVR3TexturePixelFormat::RGBA5551, PixelFormat::RGB5A1},
    {PVR3TexturePixelFormat::RGB565, PixelFormat::RGB565},
    {PVR3TexturePixelFormat::RGB888, PixelFormat::RGB888},
    {PVR3TexturePixelFormat::A8, PixelFormat::A8},
    {PVR3TexturePixelFormat::L8, PixelFormat::I8},
    {PVR3TexturePixelFormat::LA88, PixelFormat::AI88},
};

// The format the pixels have once loaded. The fallbacks must match what walkPVRLevels produces in
// software: 32 bits per pixel for PVRTC, 24 for ETC. Otherwise the texture would be read with the
// wrong pixel size.
PixelFormat getDevicePixelFormat(PixelFormat format)
{
    Configuration* conf = Configuration::getInstance();
    switch (format) {
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return conf->supportsPVRTC() ? format : PixelFormat::RGBA8888;
    case PixelFormat::ETC:
        return conf->supportsETC() ? format : PixelFormat::RGB888;
    default:
        return format;
    }
}

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters: 50 56
// 52 03 gives 0x03525650.
uint32_t readLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readLE64(const unsigned char* p)
{
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// Bytes of width × height pixels of bitsPerPixel bits (rounded up), or false when that is zero-sized
// or above the pixel byte limit.
bool pixelBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, uint64_t* bytes)
{
    // Bounding both sides first keeps zero-sized pictures out and keeps each side within the int
    // that later code casts it to.
    if (width == 0 || height == 0 || width > kMaxPixelBytes || height > kMaxPixelBytes)
        return false;
    uint64_t bits = 0;
    // The product with the bit count can pass 64 bits even for sides within range, so both
    // multiplications are checked. Example: 100 x 50 at 32 bits is 160000 bits, or 20000 bytes.
    if (__builtin_mul_overflow(width, height, &bits) || __builtin_mul_overflow(bits, bitsPerPixel, &bits))
        return false;
    *bytes = (bits + 7) / 8;
    return *bytes <= kMaxPixelBytes;
}

struct FreeDeleter
{
    void operator()(unsigned char* p) const { std::free(p); }
};
// For buffers that come from malloc, including those the ZipUtils calls hand out here; memory from
// new[] must not go in.
typedef std::unique_ptr<unsigned char, FreeDeleter> MallocBuffer;

// Writes through a temporary file beside the target and renames it over, so readers never see a
// half-written file.
bool writeFileAtomically(const std::string& path, const unsigned char* bytes, size_t length)
{
    // The process id separates processes and the atomic counter separates threads, so two writers
    // of the same target use different temporary names.
    static std::atomic<unsigned int> counter{0};
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    // O_EXCL refuses an existing file or link of that name instead of writing into it. The file
    // sits in the target's directory because rename cannot cross file systems.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t written = 0;
    // write may accept fewer bytes than asked, so the loop continues from what has been written.
    // An interrupted call is repeated; any other error, or no progress, ends the attempt.
    while (ok && written < length) {
        const ssize_t n = ::write(fd, bytes + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    // Some file systems report write errors as late as close, so its result is checked before the
    // rename publishes the file.
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    // On failure the target keeps its former content and the temporary file is removed.
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// ---- PNG --------------------------------------------------------------------------------------
// libpng leaves a failing decoder by longjmp, so the frames below hold plain data only: no object
// with a destructor may live between setjmp and the library calls.

struct PngSource
{
    const unsigned char* data;
    size_t size;
    // Stays at or below size, so size - offset cannot wrap.
    size_t offset;
};

// Must be zeroed before decodePng, whose failure path frees rows and pixels whatever stage was
// reached. After success rows is null and pixels belongs to the caller, to be released with free.
struct PngDecoded
{
    unsigned char* pixels;
    png_bytep* rows;
    uint64_t length;
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Too few bytes left means a cut-off file. png_error does not return, so the copy is not
    // reached.
    if (length > source->size - source->offset)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

bool decodePng(const unsigned char* data, size_t size, PngDecoded* out)
{
    // Without handlers of our own, libpng reports an error by jumping to the setjmp point below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source = {data, size, 0};
    // Every later failure lands here. The buffers are reached through out rather than through
    // local pointers, because locals changed after setjmp have no defined value after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(out->rows);
        out->rows = nullptr;
        std::free(out->pixels);
        out->pixels = nullptr;
        return false;
    }

    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);
    // Checked straight after the header, before any pixel memory is requested for the declared
    // size.
    const png_uint_32 maxSide = static_cast<png_uint_32>(Image::getMaxImageSide());
    if (png_get_image_width(png, info) > maxSide || png_get_image_height(png, info) > maxSide)
        png_error(png, "image larger than the maximum texture size");

    // Taken before the transformations are requested, since the choices below depend on how the
    // file stores its pixels. Together they lead to 8 bits per channel and no palette: a palette
    // picture with transparency comes out as RGBA, a 16-bit grey one as 8-bit grey.
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Lets png_read_image run all passes of an interlaced file by itself.
    png_set_interlace_handling(png);
    // Applies the requests above to the info record. The row size and colour type read next
    // describe the output just because this call comes first.
    png_read_update_info(png, info);

    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->colorType = png_get_color_type(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    uint64_t length = 0;
    // A row's bytes stand in for the width at 8 bits each: 100 RGBA pixels by 50 rows is 400 x 50
    // = 20000 bytes.
    if (!pixelBytes(rowBytes, out->height, 8, &length) || out->width > INT_MAX)
        png_error(png, "image too large");
    out->length = length;

    out->pixels = static_cast<unsigned char*>(std::malloc(length));
    out->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * out->height));
    // Either allocation may have succeeded; the jump frees both, and free accepts null.
    if (!out->pixels || !out->rows)
        png_error(png, "out of memory");
    // Rows point into one block without padding, which is why the whole picture can later be
    // handled as a flat array.
    for (png_uint_32 i = 0; i < out->height; ++i)
        out->rows[i] = out->pixels + static_cast<size_t>(i) * rowBytes;
    png_read_image(png, out->rows);
    // Reads on to the end of the file, so an error in the trailing chunks also fails the picture.
    png_read_end(png, nullptr);

    png_destroy_read_struct(&png, &info, nullptr);
    std::free(out->rows);
    out->rows = nullptr;
    return true;
}

// Encodes into a malloc'ed buffer through the simplified API, which keeps its longjmp inside libpng.
bool encodePng(const unsigned char* pixels, int width, int height, bool hasAlpha, unsigned char** out,
               size_t* outLength)
{
    // The simplified API needs a zeroed record with its version set.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Bytes from one row to the next; the rows are tightly packed, so 100 pixels take 400 bytes
    // with alpha and 300 without.
    const png_int_32 stride = static_cast<png_int_32>(width * (hasAlpha ? 4 : 3));
    png_alloc_size_t size = 0;
    // With a null buffer this call just works out the encoded size; the second one below writes
    // into memory of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr) || size == 0) {
        png_image_free(&image);
        return false;
    }
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer)
        return false;
    if (!png_image_write_to_memory(&image, buffer, &size, 0, pixels, stride, nullptr)) {
        png_image_free(&image);
        std::free(buffer);
        return false;
    }
    *out = buffer;
    *outLength = size;
    return true;
}

// ---- JPEG -------------------------------------------------------------------------------------
// libjpeg's error exit jumps back here; as with PNG, these frames hold plain data only.

struct JpegErrorManager
{
    // Must stay the first member: libjpeg hands back a pointer to it, and the handlers cast that
    // pointer to the whole record.
    jpeg_error_mgr pub;
    jmp_buf jump;
    // Set when the library reports that its input ended early, which it treats as a warning and
    // not as an error.
    int prematureEnd;
};

// Replaces the library's default, which would end the process. The handler must not return, hence
// the jump.
void jpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Negative levels are warnings, the rest is trace output and is dropped. Only the first warning is
// printed, so the count is tested before it is raised.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (level < 0 && manager->pub.msg_code == JWRN_JPEG_EOF)
        manager->prematureEnd = 1;
    if (level < 0 && manager->pub.num_warnings == 0)
        (*cinfo->err->output_message)(cinfo);
    if (level < 0)
        ++manager->pub.num_warnings;
}

struct JpegDecoded
{
    unsigned char* pixels;
    uint64_t length;
    JDIMENSION width;
    JDIMENSION height;
    int components;
};

bool decodeJpeg(const unsigned char* data, unsigned long size, JpegDecoded* out)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    // Zeroed so that the destroy call in the error branch has defined fields to look at even if
    // jpeg_create_decompress itself fails.
    std::memset(&cinfo, 0, sizeof cinfo);
    // The error manager and jump target must be in place before the first library call that can
    // report an error. The three fields set next override the standard handlers, so they have to
    // follow this call.
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = jpegErrorExit;
    jerr.pub.emit_message = jpegEmitMessage;
    jerr.prematureEnd = 0;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(out->pixels);
        out->pixels = nullptr;
        return false;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // The header alone sizes every buffer the library and we make, so it is held to the ceiling
    // before any of them exists.
    const JDIMENSION maxSide = static_cast<JDIMENSION>(Image::getMaxImageSide());
    if (cinfo.image_width > maxSide || cinfo.image_height > maxSide)
        ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
    // Grey pictures stay at one byte per pixel and everything else is requested as RGB, so
    // components below is 1 or 3.
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // A progressive file is read whole by the call above; a cut one ends here.
    if (jerr.prematureEnd)
        ERREXIT(&cinfo, JERR_INPUT_EOF);

    uint64_t length = 0;
    // Example: 100 x 50 in RGB is 24 bits per pixel, so 15000 bytes.
    if (!pixelBytes(cinfo.output_width, cinfo.output_height, 8u * cinfo.output_components, &length) ||
        cinfo.output_width > INT_MAX)
        ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    out->pixels = static_cast<unsigned char*>(std::malloc(length));
    if (!out->pixels)
        ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    out->length = length;
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->components = cinfo.output_components;

    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    // The library pads a cut-off file with grey to its declared size, which may be far more than
    // the file holds: stop at the first sign of the end.
    while (cinfo.output_scanline < cinfo.output_height && !jerr.prematureEnd) {
        // The library advances output_scanline, so the target row is derived from it instead of
        // from a counter of our own.
        JSAMPROW row = out->pixels + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // A picture cut short counts as a failure; the jump frees the rows decoded so far.
    if (jerr.prematureEnd)
        ERREXIT(&cinfo, JERR_INPUT_EOF);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The end can also show while the last rows are finished.
    if (jerr.prematureEnd) {
        std::free(out->pixels);
        out->pixels = nullptr;
        return false;
    }
    return true;
}

// Expects tightly packed RGB, three bytes per pixel. On success *out is a buffer the caller
// releases with free.
bool encodeJpeg(const unsigned char* rgb, int width, int height, unsigned char** out, unsigned long* outLength)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager jerr;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = jpegErrorExit;
    *out = nullptr;
    *outLength = 0;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        return false;
    }

    jpeg_create_compress(&cinfo);
    // With a null pointer and zero length the library allocates the output itself and enlarges it
    // as needed. The final address and size are stored when compression finishes.
    jpeg_mem_dest(&cinfo, out, outLength);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Chooses its defaults from in_color_space, so it must come after that field and before the
    // quality, which it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantisation tables within baseline JPEG limits.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        // The interface takes non-const rows, but compression just reads them.
        JSAMPROW row = const_cast<unsigned char*>(rgb) + static_cast<size_t>(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---- TIFF -------------------------------------------------------------------------------------

struct TiffSource
{
    const unsigned char* data;
    uint64_t size;
    // At most size: tiffSeek sets it below size and tiffRead checks before moving it. The
    // subtraction in tiffRead relies on that.
    uint64_t offset;
};

// All or nothing: a request that runs past the end returns 0 and leaves the position alone, so the
// library sees an error rather than a partial read.
tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    if (size < 0 || static_cast<uint64_t>(size) > source->size - source->offset)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t left = static_cast<uint64_t>(size);
    while (left > 0) {
        // Copies go in pieces of at most 2 GiB: a 5 GiB request takes three rounds of 2, 2 and 1.
        const uint64_t piece = std::min<uint64_t>(left, 1ULL << 31);
        std::memcpy(out, source->data + source->offset, piece);
        source->offset += piece;
        out += piece;
        left -= piece;
    }
    return size;
}

// The source is read-only, so no byte is ever accepted.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

// Accepts positions from 0 to size - 1 and otherwise returns -1 with the position unchanged. For
// 100 bytes, SEEK_SET to 99 works and to 100 fails.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    const toff_t failed = static_cast<toff_t>(-1);
    uint64_t position = 0;
    switch (whence) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR: {
        // toff_t is unsigned, so a backward step arrives as a huge number and is read as signed
        // again. From offset 10 a step of -4 gives 6, because the unsigned addition below wraps;
        // the check before it stops steps past the start.
        const int64_t delta = static_cast<int64_t>(offset);
        if (delta < 0 && static_cast<uint64_t>(-delta) > source->offset)
            return failed;
        position = source->offset + static_cast<uint64_t>(delta);
        break;
    }
    case SEEK_END: {
        const int64_t delta = static_cast<int64_t>(offset);
        // Only steps back from the end are accepted: -8 in 100 bytes leads to 92.
        if (delta >= 0 || static_cast<uint64_t>(-delta) > source->size)
            return failed;
        position = source->size - static_cast<uint64_t>(-delta);
        break;
    }
    default:
        return failed;
    }
    if (position >= source->size)
        return failed;
    source->offset = position;
    return position;
}

// The source record lives on the stack of initWithTiffData and the bytes are the caller's, so
// there is nothing to close.
int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->size;
}

// Zero tells the library that the data cannot be mapped, so it reads through tiffRead.
int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Size and offset of a mipmap level in a PVR file, by kind of pixel data.
struct PVRLevelShape
{
    bool pvrtc;
    // Set for the two-bit PVRTC formats, where a block covers 8 x 4 pixels instead of 4 x 4.
    bool twoBit;
    bool etc;
};

PVRLevelShape pvrShape(PixelFormat format)
{
    PVRLevelShape shape = {false, false, false};
    shape.pvrtc = format == PixelFormat::PVRTC4 || format == PixelFormat::PVRTC4A || format == PixelFormat::PVRTC2 ||
                  format == PixelFormat::PVRTC2A;
    shape.twoBit = format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A;
    shape.etc = format == PixelFormat::ETC;
    return shape;
}

// Compressed bytes of one level. PVRTC levels hold at least 2 × 2 blocks; ETC1 levels whole 4 × 4
// blocks; other formats exactly their pixels.
uint64_t pvrLevelSize(const PVRLevelShape& shape, uint64_t width, uint64_t height, int bitsPerPixel)
{
    // Example: 32 x 32 at two bits is 4 x 8 blocks of 8 bytes, 256 in all. A 1 x 1 level is raised
    // to 2 x 2 blocks and takes 32 bytes.
    if (shape.pvrtc) {
        const uint64_t blockWidth = shape.twoBit ? 8 : 4;
        const uint64_t widthBlocks = std::max<uint64_t>(width / blockWidth, 2);
        const uint64_t heightBlocks = std::max<uint64_t>(height / 4, 2);
        return widthBlocks * heightBlocks * 8;
    }
    // Sides are rounded up to whole blocks: 10 x 10 is 3 x 3 blocks, so 72 bytes.
    if (shape.etc)
        return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    uint64_t bits = 0;
    // On overflow the result is larger than any payload, so the walk stops at this level.
    if (__builtin_mul_overflow(width, height, &bits) ||
        __builtin_mul_overflow(bits, static_cast<uint64_t>(bitsPerPixel), &bits))
        return UINT64_MAX;
    return bits / 8;
}

} // namespace

Image::Image()
    : _data(nullptr), _dataLen(0), _width(0), _height(0), _unpack(false), _fileType(Format::UNKNOWN),
      _renderFormat(PixelFormat::NONE), _numberOfMipmaps(0), _hasPremultipliedAlpha(true)
{
}

Image::~Image()
{
    // Levels decoded in software are separate new[] buffers and _data is merely the first of them,
    // so freeing _data too would release it twice. In the other case _data is one malloc block and
    // the levels point into it.
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i)
            delete[] _mipmaps[i].address;
    } else {
        std::free(_data);
    }
}

// The PNG, JPEG and TIFF decoders use this to refuse oversized headers before allocating. The
// constant stands in while the configuration reports no positive texture size.
int Image::getMaxImageSide()
{
    const int gpu = Configuration::getInstance()->getMaxTextureSize();
    return gpu > 0 ? gpu : kDefaultMaxImageSide;
}

// Affects PVR v2 files loaded afterwards; v3 files do not consult it.
void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    _PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool Image::initWithImageFile(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    // The resolved path is kept in _filePath even when reading or decoding fails afterwards.
    _filePath = files->fullPathForFilename(path);
    const Data data = files->getDataFromFile(_filePath);
    if (data.isNull())
        return false;
    return initWithImageData(data.getBytes(), static_cast<long>(data.getSize()));
}

// Differs from initWithImageFile in taking a full path: the name lookup in FileUtils is left out.
bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    _filePath = fullpath;
    const Data data = files->getDataFromFile(_filePath);
    if (data.isNull())
        return false;
    return initWithImageData(data.getBytes(), static_cast<long>(data.getSize()));
}

bool Image::initWithImageData(const unsigned char* data, long dataLen)
{
    const unsigned char* bytes = data;
    int64_t length = dataLen;
    // Null selects the built-in picture and dataLen is ignored; a real pointer with no bytes
    // fails.
    if (!data) {
        bytes = vorl_default_image;
        length = kDefaultImageLength;
    } else if (dataLen < 1) {
        return false;
    }

    // Holds the inflated bytes until the decoder has returned. bytes may point into this buffer,
    // into unpacked below or at the caller's data, so both owners are declared at function level.
    MallocBuffer unwrapped;
    // This wrapper is removed first, so its content may itself be a KTZ or gzip buffer, which the
    // next step removes.
    if (length >= 4 && std::memcmp(bytes, "NSWF", 4) == 0) {
        if (length < kNSWFHeaderSize)
            return false;
        // Held in 64 bits so that the sum of two 32-bit fields cannot wrap. With offset 12 and
        // stream length 500, the data must have at least 512 bytes.
        const uint64_t offset = readLE32(bytes + 4);
        const uint64_t streamLength = readLE32(bytes + 8);
        if (streamLength == 0 || offset + streamLength > static_cast<uint64_t>(length))
            return false;
        unsigned char* inflated = nullptr;
        const long inflatedLength = ZipUtils::inflateMemory(bytes + offset, static_cast<long>(streamLength), &inflated);
        // Output may exist even after a failed inflate, so it is freed here before ownership would
        // pass to unwrapped.
        if (inflatedLength <= 0 || !inflated) {
            std::free(inflated);
            return false;
        }
        unwrapped.reset(inflated);
        bytes = inflated;
        length = inflatedLength;
    }

    MallocBuffer unpacked;
    if (ZipUtils::isKTZBuffer(bytes, static_cast<long>(length))) {
        // "KTZp" buffers are descrambled in place: never in bytes that belong to the caller.
        unsigned char* scratch = unwrapped.get();
        MallocBuffer copy;
        // After the first wrapper the bytes are already our own and can be changed in place;
        // otherwise a private copy is made, which lives until this block ends.
        if (!scratch) {
            copy.reset(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length))));
            if (!copy)
                return false;
            std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
            scratch = copy.get();
        }
        unsigned char* out = nullptr;
        const int outLength = ZipUtils::inflateKTZBuffer(scratch, static_cast<long>(length), &out);
        if (outLength <= 0 || !out) {
            std::free(out);
            return false;
        }
        // From here the result outlives scratch, and the decoder reads from it.
        unpacked.reset(out);
        bytes = out;
        length = outLength;
    } else if (ZipUtils::isGZipBuffer(bytes, static_cast<long>(length))) {
        unsigned char* out = nullptr;
        const long outLength = ZipUtils::inflateMemory(bytes, static_cast<long>(length), &out);
        if (outLength <= 0 || !out) {
            std::free(out);
            return false;
        }
        unpacked.reset(out);
        bytes = out;
        length = outLength;
    }

    // TGA has no leading signature to test for, so data that matches nothing else is tried as TGA
    // in the default case.
    _fileType = detectFormat(bytes, length);
    switch (_fileType) {
    case Format::PNG:
        return initWithPngData(bytes, length);
    case Format::JPG:
        return initWithJpgData(bytes, length);
    case Format::TIFF:
        return initWithTiffData(bytes, length);
    case Format::WEBP:
        return false;
    case Format::PVR:
        return initWithPVRData(bytes, length);
    case Format::ETC:
        return initWithETCData(bytes, length);
    case Format::S3TC:
        return initWithS3TCData(bytes, length);
    case Format::ATITC:
        return initWithATITCData(bytes, length);
    default: {
        tImageTGA* tga = tgaLoadBuffer(bytes, static_cast<long>(length));
        bool ok = false;
        if (tga && tga->status == TGA_OK)
            ok = initWithTGAData(tga);
        // The image has taken over the pixels, so the pointer is cleared before the record is
        // destroyed.
        if (tga && ok)
            tga->imageData = nullptr;
        tgaDestroy(tga);
        return ok;
    }
    }
}

// The length is tested before the bytes in all these checks, so short input is not read past its
// end. Here it must exceed the 8-byte signature: a bare signature is no picture.
bool Image::isPng(const unsigned char* data, int64_t dataLen)
{
    static const unsigned char signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return dataLen >= 9 && std::memcmp(data, signature, sizeof signature) == 0;
}

bool Image::isJpg(const unsigned char* data, int64_t dataLen)
{
    // FF D8 is the start-of-image marker every JPEG stream begins with.
    return dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < 5)
        return false;
    // "II" marks little-endian files and "MM" big-endian ones; the number 42 follows in that same
    // byte order.
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42);
}

bool Image::isWebp(const unsigned char* data, int64_t dataLen)
{
    // Bytes 4 to 7 hold the RIFF size and are skipped.
    return dataLen >= 13 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool Image::isPvr(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kPVRHeaderSize)
        return false;
    // Version 2 has its tag near the end of the header, at 44. Version 3 starts with 'P', 'V', 'R'
    // and 3, read here as one little-endian number.
    return std::memcmp(data + 44, "PVR!", 4) == 0 || readLE32(data) == 0x03525650;
}

bool Image::isEtc(const unsigned char* data, int64_t dataLen)
{
    return dataLen >= kPKMHeaderSize && etc1_pkm_is_valid(data);
}

bool Image::isS3TC(const unsigned char* data, int64_t dataLen)
{
    // Three bytes suffice to choose the format; the loader then insists on a whole header.
    return dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0;
}

bool Image::isATITC(const unsigned char* data, int64_t dataLen)
{
    // The KTX identifier opens with a non-ASCII byte, so the letters start at offset 1.
    return dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0;
}

// The first match wins, so the order of the tests decides for data that would satisfy two of them.
Image::Format Image::detectFormat(const unsigned char* data, int64_t dataLen)
{
    if (isPng(data, dataLen))
        return Format::PNG;
    if (isJpg(data, dataLen))
        return Format::JPG;
    if (isTiff(data, dataLen))
        return Format::TIFF;
    if (isWebp(data, dataLen))
        return Format::WEBP;
    if (isPvr(data, dataLen))
        return Format::PVR;
    if (isEtc(data, dataLen))
        return Format::ETC;
    if (isS3TC(data, dataLen))
        return Format::S3TC;
    if (isATITC(data, dataLen))
        return Format::ATITC;
    return Format::UNKNOWN;
}

int Image::getBitPerPixel() const
{
    PixelFormatTraits traits;
    // Zero when the format has no traits, as before a successful load when it is NONE.
    return getPixelFormatTraits(_renderFormat, traits) ? traits.bpp : 0;
}

bool Image::hasAlpha() const
{
    PixelFormatTraits traits;
    return getPixelFormatTraits(_renderFormat, traits) && traits.alpha;
}

bool Image::isCompressed() const
{
    PixelFormatTraits traits;
    return getPixelFormatTraits(_renderFormat, traits) && traits.compressed;
}

bool Image::initWithPngData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    PngDecoded decoded;
    // decodePng frees out->rows and out->pixels on failure, so they must start as null.
    std::memset(&decoded, 0, sizeof decoded);
    if (!decodePng(data, static_cast<size_t>(dataLen), &decoded))
        return false;

    // The colour type is the one after conversion, so palette pictures arrive as RGB or RGBA. An
    // unexpected type must free the pixels here, because the image does not own them yet.
    switch (decoded.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        _renderFormat = PixelFormat::RGBA8888;
        break;
    default:
        std::free(decoded.pixels);
        return false;
    }
    _width = static_cast<int>(decoded.width);
    _height = static_cast<int>(decoded.height);
    _data = decoded.pixels;
    _dataLen = static_cast<int64_t>(decoded.length);
    // Colour is multiplied by alpha just for RGBA. The size and data members must be set before
    // this call, since premultipliedAlpha works on them. Grey with alpha keeps its values as
    // stored and is flagged so.
    if (_renderFormat == PixelFormat::RGBA8888)
        premultipliedAlpha();
    else
        _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < 1)
        return false;
    JpegDecoded decoded;
    std::memset(&decoded, 0, sizeof decoded);
    if (!decodeJpeg(data, static_cast<unsigned long>(dataLen), &decoded))
        return false;
    // decodeJpeg yields one component for grey sources and three for the rest.
    _renderFormat = decoded.components == 1 ? PixelFormat::I8 : PixelFormat::RGB888;
    _width = static_cast<int>(decoded.width);
    _height = static_cast<int>(decoded.height);
    _data = decoded.pixels;
    _dataLen = static_cast<int64_t>(decoded.length);
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, int64_t dataLen)
{
    // The library works on this record through the callbacks, so it has to stay alive until
    // TIFFClose.
    TiffSource source = {data, static_cast<uint64_t>(dataLen), 0};
    // No file of this name is opened; the library uses the name in its messages.
    TIFF* tif = TIFFClientOpen("file.tif", "r", static_cast<thandle_t>(&source), tiffRead, tiffWrite, tiffSeek,
                               tiffClose, tiffSize, tiffMap, tiffUnmap);
    if (!tif)
        return false;

    bool ok = false;
    // Start at zero because TIFFGetField leaves them untouched when a tag is absent; pixelBytes
    // then refuses the picture.
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint64_t length = 0;
    const uint32_t maxSide = static_cast<uint32_t>(getMaxImageSide());
    if (width <= maxSide && height <= maxSide && pixelBytes(width, height, 32, &length)) {
        // The library fills 32-bit words with red in the lowest byte, which on a little-endian
        // machine are the bytes R, G, B, A in memory. ORIENTATION_TOPLEFT puts the first row at
        // the top.
        uint32_t* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(length)));
        if (raster) {
            // Stop at the first unreadable strip: a cut file fails instead of yielding a partial picture.
            if (TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
                // Copied into malloc memory because the destructor releases _data with free,
                // whereas the raster belongs to the library's own allocator.
                _data = static_cast<unsigned char*>(std::malloc(length));
                if (_data) {
                    std::memcpy(_data, raster, length);
                    _dataLen = static_cast<int64_t>(length);
                    _width = static_cast<int>(width);
                    _height = static_cast<int>(height);
                    _renderFormat = PixelFormat::RGBA8888;
                    // The library's RGBA output carries associated alpha.
                    _hasPremultipliedAlpha = true;
                    ok = true;
                }
            }
            _TIFFfree(raster);
        }
    }
    TIFFClose(tif);
    return ok;
}

bool Image::initWithPVRData(const unsigned char* data, int64_t dataLen)
{
    // Each loader tests its own tag before changing any member, so a v3 file passes through the v2
    // attempt without leaving traces.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

namespace {

// Walks the levels of a PVR payload. Levels decoded in software get buffers of their own (new[]);
// the others point into the payload. Only whole levels are taken: a level cut short by the end of
// the data ends the walk.
struct PVRLevelWalk
{
    // Filled in by loadPVRLevels with its own copy; callers leave it null.
    const unsigned char* payload;
    uint64_t payloadLength;
    uint64_t width;
    uint64_t height;
    PVRLevelShape shape;
    // Used for formats without blocks; pvrLevelSize derives PVRTC and ETC sizes from the shape.
    int bitsPerPixel;
    // This flag and the next hold for the whole walk, so either all levels own their memory or
    // none does.
    bool decodePVRTC;
    bool decodeETC;
    int maxLevels;
};

} // namespace

static bool walkPVRLevels(const PVRLevelWalk& walk, _MipmapInfo* levels, int* levelCount, bool* unpacked)
{
    uint64_t offset = 0;
    uint64_t width = walk.width;
    uint64_t height = walk.height;
    *levelCount = 0;
    *unpacked = false;
    // offset is below the payload length inside the loop, so the subtraction in the size check
    // cannot wrap.
    while (offset < walk.payloadLength && *levelCount < walk.maxLevels) {
        const uint64_t size = pvrLevelSize(walk.shape, width, height, walk.bitsPerPixel);
        if (size == 0 || size > walk.payloadLength - offset || size > kMaxPixelBytes)
            break;
        _MipmapInfo& level = levels[*levelCount];
        if (walk.decodePVRTC || walk.decodeETC) {
            uint64_t outLength = 0;
            // Software decoding yields RGBA for PVRTC and RGB for ETC, the same formats
            // getDevicePixelFormat falls back to.
            if (!pixelBytes(width, height, walk.decodePVRTC ? 32 : 24, &outLength))
                return false;
            unsigned char* out = new (std::nothrow) unsigned char[outLength];
            if (!out)
                return false;
            // A level the decoder refuses fails the image rather than showing pixels it never wrote.
            const bool decoded = walk.decodePVRTC
                                     ? PVRTDecompressPVRTC(walk.payload + offset, static_cast<int>(width),
                                                           static_cast<int>(height), out, walk.shape.twoBit, size)
                                     : etc1_decode_image(walk.payload + offset, out, static_cast<unsigned int>(width),
                                                         static_cast<unsigned int>(height), 3,
                                                         static_cast<unsigned int>(width * 3), size) == 0;
            if (!decoded) {
                // This level is not counted yet, so its buffer is freed here; loadPVRLevels frees
                // those counted before it.
                delete[] out;
                return false;
            }
            *unpacked = true;
            level.address = out;
            level.len = static_cast<int>(outLength);
        } else {
            // The payload is the writable copy made by loadPVRLevels, so dropping const is valid,
            // and the address holds as long as that copy is kept.
            level.address = const_cast<unsigned char*>(walk.payload) + offset;
            level.len = static_cast<int>(size);
        }
        ++*levelCount;
        offset += size;
        // Halves each side but not below 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        width = std::max<uint64_t>(width >> 1, 1);
        height = std::max<uint64_t>(height >> 1, 1);
    }
    // A cut-off file still loads if its first level is whole.
    return *levelCount > 0;
}

// delete[] matches the new[] in walkPVRLevels; resetting the entries keeps stale addresses out of
// the table.
static void freeUnpackedLevels(_MipmapInfo* levels, int levelCount)
{
    for (int i = 0; i < levelCount; ++i) {
        delete[] levels[i].address;
        levels[i] = _MipmapInfo();
    }
}

// Copies a PVR payload and walks its levels into levels (MIPMAP_MAX of them). Returns the buffer the
// image keeps: the first level when levels were decoded (the copy is freed), else the copy. Null,
// with every level cleared, on failure.
static unsigned char* loadPVRLevels(PVRLevelWalk walk, const unsigned char* source, uint64_t sourceLength,
                                    _MipmapInfo* levels, int* levelCount, bool* unpacked, int64_t* keptLength)
{
    // At least one byte is requested, so a null result can mean nothing but a failed allocation.
    unsigned char* payload = static_cast<unsigned char*>(std::malloc(sourceLength > 0 ? sourceLength : 1));
    if (!payload)
        return nullptr;
    std::memcpy(payload, source, sourceLength);
    walk.payload = payload;
    if (!walkPVRLevels(walk, levels, levelCount, unpacked)) {
        if (*unpacked)
            freeUnpackedLevels(levels, *levelCount);
        // Levels that were not decoded point into the payload about to be freed, so the whole
        // table is reset.
        std::fill(levels, levels + Image::MIPMAP_MAX, _MipmapInfo());
        std::free(payload);
        return nullptr;
    }
    // The compressed copy has served its purpose once all levels have buffers of their own. The
    // returned first level is also levels[0], which the destructor takes care of through _unpack.
    if (*unpacked) {
        std::free(payload);
        *keptLength = levels[0].len;
        return levels[0].address;
    }
    *keptLength = static_cast<int64_t>(sourceLength);
    return payload;
}

bool Image::initWithPVRv2Data(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kPVRHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;
    Configuration* conf = Configuration::getInstance();
    // Set after the tag test, so a v3 file tried here first is not affected.
    _hasPremultipliedAlpha = _PVRHaveAlphaPremultiplied;

    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    const uint32_t flags = readLE32(data + 16);
    const uint32_t headerDataLength = readLE32(data + 20);
    // The sizes end up in int members, and a side of zero has no pixels.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return false;
    // ktNextPOT leaves a power of two as it is. Without support for other sizes, 256 passes and
    // 100 is refused.
    if (!conf->supportsNPOT() && (ktNextPOT(static_cast<int>(width)) != static_cast<int>(width) ||
                                  ktNextPOT(static_cast<int>(height)) != static_cast<int>(height)))
        return false;

    // The low byte holds the pixel type; the other flag bits are not consulted.
    auto found = v2_pixel_formathash.find(static_cast<PVR2TexturePixelFormat>(flags & 0xFF));
    if (found == v2_pixel_formathash.end())
        return false;
    const PixelFormat format = found->second;
    const PixelFormat deviceFormat = getDevicePixelFormat(format);
    PixelFormatTraits deviceTraits;
    if (!getPixelFormatTraits(deviceFormat, deviceTraits))
        return false;
    // The lookup accepts BGRA, but there is no software conversion for it, so the device has to
    // support it.
    if (format == PixelFormat::BGRA8888 && !conf->supportsBGRA8888())
        return false;

    const uint64_t payloadLength = static_cast<uint64_t>(dataLen - kPVRHeaderSize);
    PVRLevelWalk walk{};
    // The smaller of the declared and the present length counts, so the walk leaves the payload
    // neither when the header overstates it nor when the file is cut short.
    walk.payloadLength = std::min<uint64_t>(headerDataLength, payloadLength);
    walk.width = width;
    walk.height = height;
    walk.shape = pvrShape(format);
    walk.decodePVRTC = walk.shape.pvrtc && !conf->supportsPVRTC();
    // The v2 table has no ETC entry, so PVRTC is the one format that may need decoding here.
    walk.decodeETC = false;
    // An uncompressed format is unchanged by getDevicePixelFormat, so the device's bits per pixel
    // are also those of the file.
    walk.bitsPerPixel = walk.shape.pvrtc ? (walk.shape.twoBit ? 2 : 4) : deviceTraits.bpp;
    walk.maxLevels = MIPMAP_MAX;

    int levelCount = 0;
    bool unpacked = false;
    int64_t keptLength = 0;
    unsigned char* kept =
        loadPVRLevels(walk, data + kPVRHeaderSize, payloadLength, _mipmaps, &levelCount, &unpacked, &keptLength);
    if (!kept)
        return false;

    // From here nothing can fail. These members are written together, after the level table was
    // filled.
    _renderFormat = deviceFormat;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = levelCount;
    _unpack = unpacked;
    _data = kept;
    _dataLen = keptLength;
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kPVRHeaderSize || readLE32(data) != 0x03525650)
        return false;
    Configuration* conf = Configuration::getInstance();

    const uint32_t flags = readLE32(data + 4);
    // The format is a 64-bit field. The cast may yield a value that no enumerator has; the switch
    // below leaves allowed false for it.
    const PVR3TexturePixelFormat pixelFormat = static_cast<PVR3TexturePixelFormat>(readLE64(data + 8));
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmapCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);

    bool allowed = false;
    switch (pixelFormat) {
    case PVR3TexturePixelFormat::PVRTC2BPP_RGB:
    case PVR3TexturePixelFormat::PVRTC2BPP_RGBA:
    case PVR3TexturePixelFormat::PVRTC4BPP_RGB:
    case PVR3TexturePixelFormat::PVRTC4BPP_RGBA:
    case PVR3TexturePixelFormat::ETC1:
    case PVR3TexturePixelFormat::RGBA8888:
    case PVR3TexturePixelFormat::RGBA4444:
    case PVR3TexturePixelFormat::RGBA5551:
    case PVR3TexturePixelFormat::RGB565:
    case PVR3TexturePixelFormat::RGB888:
    case PVR3TexturePixelFormat::A8:
    case PVR3TexturePixelFormat::L8:
    case PVR3TexturePixelFormat::LA88:
        allowed = true;
        break;
    case PVR3TexturePixelFormat::DXT1:
    case PVR3TexturePixelFormat::DXT3:
    case PVR3TexturePixelFormat::DXT5:
        allowed = conf->supportsS3TC();
        break;
    // BGRA goes to the device as it is, so it depends on the device's support.
    case PVR3TexturePixelFormat::BGRA8888:
        allowed = conf->supportsBGRA8888();
        break;
    }
    if (!allowed)
        return false;
    auto found = v3_pixel_formathash.find(pixelFormat);
    if (found == v3_pixel_formathash.end())
        return false;
    const PixelFormat format = found->second;
    const PixelFormat deviceFormat = getDevicePixelFormat(format);
    PixelFormatTraits deviceTraits;
    if (!getPixelFormatTraits(deviceFormat, deviceTraits))
        return false;
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return false;

    if (flags & 0x02)
        _hasPremultipliedAlpha = true;

    // Optional metadata sits between header and pixels: with 15 bytes of it the payload starts at
    // 67. The sum is made in 64 bits, so a huge metadata length is caught by the comparison
    // instead of wrapping.
    const uint64_t payloadStart = static_cast<uint64_t>(kPVRHeaderSize) + metadataLength;
    if (payloadStart >= static_cast<uint64_t>(dataLen))
        return false;
    const uint64_t payloadLength = static_cast<uint64_t>(dataLen) - payloadStart;

    PVRLevelWalk walk{};
    walk.payloadLength = payloadLength;
    walk.width = width;
    walk.height = height;
    walk.shape = pvrShape(format);
    walk.decodePVRTC = walk.shape.pvrtc && !conf->supportsPVRTC();
    // ETC is decoded to RGB just when the device cannot take it, in step with the format chosen by
    // getDevicePixelFormat.
    walk.decodeETC = walk.shape.etc && !conf->supportsETC();
    walk.bitsPerPixel = walk.shape.pvrtc ? (walk.shape.twoBit ? 2 : 4) : (walk.shape.etc ? 4 : deviceTraits.bpp);
    // The level table has room for 16 levels; further ones are left out. Every file has a first level.
    walk.maxLevels = static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(mipmapCount, 1), MIPMAP_MAX));

    int levelCount = 0;
    bool unpacked = false;
    int64_t keptLength = 0;
    // Here the walk may use the full payload; the v3 header has no separate data length to
    // respect.
    unsigned char* kept =
        loadPVRLevels(walk, data + payloadStart, payloadLength, _mipmaps, &levelCount, &unpacked, &keptLength);
    if (!kept)
        return false;

    _renderFormat = deviceFormat;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = levelCount;
    _unpack = unpacked;
    _data = kept;
    _dataLen = keptLength;
    return true;
}

bool Image::initWithETCData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kPKMHeaderSize || !etc1_pkm_is_valid(data))
        return false;
    const uint64_t width = etc1_pkm_get_width(data);
    const uint64_t height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0)
        return false;
    if (Configuration::getInstance()->supportsETC())
        return false;

    // Bytes the blocks take, with sides rounded up to multiples of 4: 10 x 6 is 3 x 2 blocks of 8
    // bytes, so 48. Checked before allocating, so a short file cannot claim a large buffer.
    const uint64_t needed = ((width + 3) / 4) * ((height + 3) / 4) * 8;
    if (needed > static_cast<uint64_t>(dataLen - kPKMHeaderSize))
        return false;
    uint64_t length = 0;
    if (!pixelBytes(width, height, 24, &length))
        return false;
    // malloc, because _unpack stays false here and the destructor will use free.
    unsigned char* pixels = static_cast<unsigned char*>(std::malloc(length));
    if (!pixels)
        return false;
    // Three bytes per pixel and rows of width x 3 without padding; zero means success.
    if (etc1_decode_image(data + kPKMHeaderSize, pixels, static_cast<unsigned int>(width),
                          static_cast<unsigned int>(height), 3, static_cast<unsigned int>(width * 3), needed) != 0) {
        std::free(pixels);
        return false;
    }
    _renderFormat = PixelFormat::RGB888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _data = pixels;
    _dataLen = static_cast<int64_t>(length);
    return true;
}

namespace {

// Levels of a block-compressed file (DDS or KTX): where each level's blocks lie and how large the
// level is, checked against the bytes present before anything is allocated.
struct BlockLevel
{
    // Counted from the start of the payload, not of the file.
    uint64_t offset;
    uint64_t length;
    // At least 1, like height, even where halving has reached zero.
    uint64_t width;
    uint64_t height;
};

// Walks up to maxLevels levels from the given size; gap is the bytes between two levels. False when
// a level's blocks run past available or a size is out of range.
bool planBlockLevels(uint64_t width, uint64_t height, uint64_t blockSize, uint64_t levelCount, uint64_t gap,
                     uint64_t available, BlockLevel* levels, int* count)
{
    if (width > INT_MAX || height > INT_MAX)
        return false;
    *count = 0;
    uint64_t offset = 0;
    // Ends when both sides have halved to zero, even if the header claims more levels. 8 x 2 gives
    // 8 x 2, 4 x 1, 2 x 1 and 1 x 1, then stops.
    for (uint64_t i = 0; i < levelCount && (width != 0 || height != 0) && *count < Image::MIPMAP_MAX; ++i) {
        const uint64_t w = std::max<uint64_t>(width, 1);
        const uint64_t h = std::max<uint64_t>(height, 1);
        // Whole 4 x 4 blocks: 10 x 10 with 8-byte blocks is 3 x 3 x 8 = 72 bytes.
        const uint64_t length = ((w + 3) / 4) * ((h + 3) / 4) * blockSize;
        // The gap added after a level can carry offset past the end, so this is tested before the
        // subtraction, which would otherwise wrap.
        if (length > kMaxPixelBytes || offset > available || length > available - offset)
            return false;
        levels[*count] = {offset, length, w, h};
        ++*count;
        offset += length + gap;
        width >>= 1;
        height >>= 1;
    }
    return *count > 0;
}

// Block-compressed levels as the image keeps them: the blocks unchanged when the device takes the
// format, else every level decoded to RGBA8888 by decodeLevel(blocks, pixels, level) into zeroed
// memory. A failure writes nothing but a null *data when the allocation is what failed.
template <class DecodeLevel>
bool storeBlockLevels(const unsigned char* payload, uint64_t payloadLength, const BlockLevel* levels, int levelCount,
                      bool keepCompressed, DecodeLevel decodeLevel, unsigned char** data, uint64_t* dataLen,
                      _MipmapInfo* mipmaps)
{
    // The payload is copied whole, gaps included, so the planned offsets hold in the copy
    // unchanged.
    if (keepCompressed) {
        *data = static_cast<unsigned char*>(std::malloc(payloadLength > 0 ? payloadLength : 1));
        if (!*data)
            return false;
        std::memcpy(*data, payload, payloadLength);
        *dataLen = payloadLength;
        for (int i = 0; i < levelCount; ++i) {
            mipmaps[i].address = *data + levels[i].offset;
            mipmaps[i].len = static_cast<int>(levels[i].length);
        }
        return true;
    }
    // Decoded levels lie back to back in one block, so its total is needed first. Testing the sum
    // after each level keeps it within the limit the int lengths need.
    uint64_t total = 0;
    uint64_t sizes[Image::MIPMAP_MAX];
    for (int i = 0; i < levelCount; ++i) {
        if (!pixelBytes(levels[i].width, levels[i].height, 32, &sizes[i]))
            return false;
        total += sizes[i];
        if (total > kMaxPixelBytes)
            return false;
    }
    *data = static_cast<unsigned char*>(std::calloc(total, 1));
    if (!*data)
        return false;
    *dataLen = total;
    uint64_t position = 0;
    for (int i = 0; i < levelCount; ++i) {
        // Each size is a multiple of 4, so position stays aligned for the 32-bit pixels.
        decodeLevel(payload + levels[i].offset, reinterpret_cast<uint32_t*>(*data + position), levels[i]);
        // Points into the single block in *data. _unpack therefore stays false, and the destructor
        // frees the block once.
        mipmaps[i].address = *data + position;
        mipmaps[i].len = static_cast<int>(sizes[i]);
        position += sizes[i];
    }
    return true;
}

} // namespace

bool Image::initWithS3TCData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kDDSHeaderSize)
        return false;
    // In a DDS header the height comes before the width.
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    // Files without mipmaps may store a count of 0, yet they hold one level.
    const uint32_t mipmapCount = std::max<uint32_t>(readLE32(data + 28), 1);
    const unsigned char* fourCC = data + 84;
    // A DXT1 block takes 8 bytes; the 16 of the others include 8 for alpha.
    const uint64_t blockSize = std::memcmp(fourCC, "DXT1", 4) == 0 ? 8 : 16;
    // A picture of no pixels would load as a blank texture.
    if (width == 0 || height == 0)
        return false;

    const unsigned char* payload = data + kDDSHeaderSize;
    const uint64_t payloadLength = static_cast<uint64_t>(dataLen - kDDSHeaderSize);
    BlockLevel levels[MIPMAP_MAX];
    int levelCount = 0;
    // DDS levels follow each other directly, hence a gap of 0.
    if (!planBlockLevels(width, height, blockSize, mipmapCount, 0, payloadLength, levels, &levelCount))
        return false;

    bool decodable = true;
    S3TCDecodeFlag mode = S3TCDecodeFlag::DXT1;
    PixelFormat compressedFormat = PixelFormat::NONE;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        compressedFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        compressedFormat = PixelFormat::S3TC_DXT3;
        mode = S3TCDecodeFlag::DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        compressedFormat = PixelFormat::S3TC_DXT5;
        mode = S3TCDecodeFlag::DXT5;
    } else {
        decodable = false;
    }

    const bool keepCompressed = Configuration::getInstance()->supportsS3TC();
    // Receives a level already checked against the payload, so level.length bytes are present at
    // blocks.
    auto decodeLevel = [&](const unsigned char* blocks, uint32_t* pixels, const BlockLevel& level) {
        if (decodable)
            s3tc_decode(blocks, pixels, static_cast<int>(level.width), static_cast<int>(level.height), mode,
                        level.length);
    };
    uint64_t stored = 0;
    if (!storeBlockLevels(payload, payloadLength, levels, levelCount, keepCompressed, decodeLevel, &_data, &stored,
                          _mipmaps))
        return false;
    _dataLen = static_cast<int64_t>(stored);
    // Must follow the same flag storeBlockLevels was given, or the format would not describe the
    // stored bytes.
    _renderFormat = keepCompressed ? compressedFormat : PixelFormat::RGBA8888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = levelCount;
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < kKTXHeaderSize)
        return false;
    // Fields are read as little-endian without looking at the file's endianness mark.
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    // A level count of 0 still stores one level of data.
    const uint32_t mipmapCount = std::max<uint32_t>(readLE32(data + 56), 1);
    const uint64_t keyValueLength = readLE32(data + 60);

    // A picture of no pixels would load as a blank texture.
    if (width == 0 || height == 0)
        return false;
    uint64_t blockSize = 0;
    ATITCDecodeFlag mode = ATITCDecodeFlag::ATC_RGB;
    PixelFormat compressedFormat = PixelFormat::NONE;
    // Formats with alpha use 16 bytes per block and the plain RGB one 8. This size decides how
    // much data the file must hold for its declared dimensions.
    switch (internalFormat) {
    case 0x87EE:
        blockSize = 16;
        mode = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
        compressedFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    case 0x8C93:
        blockSize = 16;
        mode = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
        compressedFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x8C92:
        blockSize = 8;
        compressedFormat = PixelFormat::ATC_RGB;
        break;
    default:
        // No data size follows from an unknown format, so nothing would hold the allocation of a
        // blank picture of the declared size in check.
        return false;
    }

    // The 4 extra bytes are the size field ahead of the first level; its value is not used, since
    // the sizes follow from the dimensions. Without key/value data the pixels start at 68.
    const uint64_t payloadStart = static_cast<uint64_t>(kKTXHeaderSize) + keyValueLength + 4;
    if (payloadStart > static_cast<uint64_t>(dataLen))
        return false;
    const unsigned char* payload = data + payloadStart;
    const uint64_t payloadLength = static_cast<uint64_t>(dataLen) - payloadStart;
    BlockLevel levels[MIPMAP_MAX];
    int levelCount = 0;
    // The gap of 4 skips the size field ahead of each further level.
    if (!planBlockLevels(width, height, blockSize, mipmapCount, 4, payloadLength, levels, &levelCount))
        return false;

    // The device's support decides both the storage and the pixel format reported below.
    const bool keepCompressed = Configuration::getInstance()->supportsATITC();
    auto decodeLevel = [&](const unsigned char* blocks, uint32_t* pixels, const BlockLevel& level) {
        atitc_decode(blocks, pixels, static_cast<int>(level.width), static_cast<int>(level.height), mode, level.length);
    };
    uint64_t stored = 0;
    if (!storeBlockLevels(payload, payloadLength, levels, levelCount, keepCompressed, decodeLevel, &_data, &stored,
                          _mipmaps))
        return false;
    _dataLen = static_cast<int64_t>(stored);
    _renderFormat = keepCompressed ? compressedFormat : PixelFormat::RGBA8888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = levelCount;
    return true;
}

bool Image::initWithTGAData(sImageTGA* tgaData)
{
    bool ok = false;
    // Type 2 is uncompressed true colour, type 10 the same with run-length encoding, and type 3 is
    // greyscale.
    if (tgaData->type == 2 || tgaData->type == 10) {
        ok = true;
        if (tgaData->pixelDepth == 32)
            _renderFormat = PixelFormat::RGBA8888;
        else if (tgaData->pixelDepth == 24)
            _renderFormat = PixelFormat::RGB888;
        else if (tgaData->pixelDepth == 16)
            _renderFormat = PixelFormat::RGB5A1;
        else
            ok = false;
    } else if (tgaData->type == 3) {
        ok = tgaData->pixelDepth == 8;
        if (ok)
            _renderFormat = PixelFormat::I8;
    }
    // The pixels are freed here and the pointer cleared, so the record the caller destroys
    // afterwards does not carry a dangling address.
    if (!ok) {
        std::free(tgaData->imageData);
        tgaData->imageData = nullptr;
        _renderFormat = PixelFormat::NONE;
        return false;
    }
    _width = tgaData->width;
    _height = tgaData->height;
    _data = tgaData->imageData;
    // Multiplied in 64 bits before the division: 64 x 64 at 16 bits gives 8192 bytes.
    _dataLen = static_cast<int64_t>(_width) * _height * tgaData->pixelDepth / 8;
    // Detection had left this as UNKNOWN; only now is the data known to be TGA.
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

// Treats the input as tightly packed RGBA. The length and bit-depth arguments are unnamed and
// ignored, so data must hold width x height x 4 bytes: 400 for 10 x 10.
bool Image::initWithRawData(const unsigned char* data, long, int width, int height, int, bool preMulti)
{
    uint64_t length = 0;
    if (!data || width <= 0 || height <= 0 || !pixelBytes(width, height, 32, &length))
        return false;
    _data = static_cast<unsigned char*>(std::malloc(length));
    if (!_data)
        return false;
    std::memcpy(_data, data, length);
    _dataLen = static_cast<int64_t>(length);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

// Works in place on four-byte pixels, so _data must be RGBA8888.
void Image::premultipliedAlpha()
{
    const int64_t pixels = static_cast<int64_t>(_width) * _height;
    for (int64_t i = 0; i < pixels; ++i) {
        unsigned char* p = _data + i * 4;
        // Adding 1 lets a shift replace the division by 255: alpha 255 becomes 256 and leaves
        // colours unchanged, alpha 0 turns 255 into 0, and alpha 128 turns 200 into 200 x 129 >> 8
        // = 100.
        const unsigned int alpha = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * alpha) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * alpha) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * alpha) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    // The encoders are fed 3 or 4 bytes per pixel, so block-compressed, 16-bit and grey images are
    // refused.
    if (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)
        return false;
    if (!_data || _width <= 0 || _height <= 0)
        return false;
    // Lower-cased just for the test; the file is written under the name as given.
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The text may stand anywhere in the name, so "a.png.bak" is also written as PNG. Any other
    // name gives a JPEG, where isToRGB plays no part because there is no alpha to drop.
    if (lower.find(".png") != std::string::npos)
        return saveImageToPNG(filename, isToRGB);
    return saveImageToJPG(filename);
}

namespace {

// Tightly packed RGB rows from RGBA pixels.
unsigned char* dropAlpha(const unsigned char* rgba, int64_t pixels)
{
    // Released with free by the caller, which keeps it in a MallocBuffer.
    unsigned char* rgb = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixels) * 3));
    if (!rgb)
        return nullptr;
    for (int64_t i = 0; i < pixels; ++i) {
        // The colour is copied as stored, without dividing by alpha, so translucent pixels look as
        // if drawn over black.
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return rgb;
}

// Saved pixels are taken as premultiplied; PNG stores straight alpha.
unsigned char* unpremultiply(const unsigned char* rgba, int64_t pixels)
{
    unsigned char* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixels) * 4));
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < pixels; ++i) {
        const unsigned char* p = rgba + i * 4;
        unsigned char* q = out + i * 4;
        const unsigned int alpha = p[3];
        // Divides colour by alpha, with half of alpha added for rounding: 64 at alpha 128 becomes
        // (16320 + 64) / 128 = 128. Alpha 0 holds no colour to recover and gives 0. A colour above
        // its alpha, such as 200 at 100, would give 510 and is held at 255.
        for (int c = 0; c < 3; ++c)
            q[c] = alpha == 0
                       ? 0
                       : static_cast<unsigned char>(std::min<unsigned int>(255, (p[c] * 255u + alpha / 2) / alpha));
        q[3] = p[3];
    }
    return out;
}

} // namespace

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB)
{
    // False for RGB888, so its pixels go to the encoder directly from _data.
    const bool withAlpha = !isToRGB && hasAlpha();
    const int64_t pixels = static_cast<int64_t>(_width) * _height;
    MallocBuffer converted;
    const unsigned char* source = _data;
    if (_renderFormat == PixelFormat::RGBA8888) {
        // Either conversion returns a new buffer, so _data itself is not changed by saving.
        converted.reset(withAlpha ? unpremultiply(_data, pixels) : dropAlpha(_data, pixels));
        if (!converted)
            return false;
        source = converted.get();
    }
    unsigned char* encoded = nullptr;
    size_t encodedLength = 0;
    if (!encodePng(source, _width, _height, withAlpha, &encoded, &encodedLength))
        return false;
    // The encoded bytes are complete before the file is touched, so an encoding failure creates no
    // file.
    const bool ok = writeFileAtomically(filePath, encoded, encodedLength);
    std::free(encoded);
    return ok;
}

bool Image::saveImageToJPG(const std::string& filePath)
{
    const int64_t pixels = static_cast<int64_t>(_width) * _height;
    MallocBuffer converted;
    const unsigned char* source = _data;
    if (_renderFormat == PixelFormat::RGBA8888) {
        // JPEG takes three bytes per pixel; RGB888 data already has that layout and skips this
        // step.
        converted.reset(dropAlpha(_data, pixels));
        if (!converted)
            return false;
        source = converted.get();
    }
    unsigned char* encoded = nullptr;
    unsigned long encodedLength = 0;
    if (!encodeJpeg(source, _width, _height, &encoded, &encodedLength))
        return false;
    const bool ok = writeFileAtomically(filePath, encoded, encodedLength);
    // Freed whether or not the write succeeded.
    std::free(encoded);
    return ok;
}

} // namespace kite
