/*
 * Turns raw pixels, decoded images and rendered text into a GL texture, converting between
 * uncompressed pixel formats on the CPU where asked. Both initWithString forms, initWithData and
 * initWithImage end in initWithMipmaps, which checks its input, uploads the levels and then sets
 * the fields describing the texture. That step clears the premultiplied flag, so callers that know
 * its value set it afterwards. _pixelFormatInfoTables decides which formats can be uploaded and
 * how. A converter returns the format it really produced, and hands out either a malloc buffer,
 * which the caller frees, or the input pointer itself.
 */
#include "renderer/Texture2D.h"

#include "base/Data.h"
#include "platform/Device.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/Configuration.h"
#include "renderer/RenderHost.h"
#include "base/Log.h"
#include "math/Rect.h"
#include "math/Vec2.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace kite {

namespace {

typedef Texture2D::PixelFormat PF;
typedef Texture2D::PixelFormatInfo Info;

// Compressed formats have no client format or type: GL takes their bytes as they are.
constexpr unsigned int kNoEnum = 0xFFFFFFFFu;

// How GL takes each format a texture can be made of; the rest of a row is the format's traits.
struct GLFormatRow
{
    PF format;
    unsigned int internalFormat;
    unsigned int format_;
    unsigned int type;
};

// A format without a row here is refused by initWithMipmaps and counts as 0 bits per pixel. A new
// format needs a row, and also a case in bytesPerPixel if the converters are to write it.
const GLFormatRow kGLFormatRows[] = {
    {PF::BGRA8888, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {PF::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoEnum, kNoEnum},
    {PF::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoEnum, kNoEnum},
    {PF::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoEnum, kNoEnum},
    {PF::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoEnum, kNoEnum},
};

// Joins each GL row with the bits per pixel, compression and alpha traits that
// getPixelFormatTraits fills in, so that those facts are not repeated in the table above.
Texture2D::PixelFormatInfoMap makePixelFormatInfoMap()
{
    Texture2D::PixelFormatInfoMap table;
    for (const GLFormatRow& row : kGLFormatRows) {
        PixelFormatTraits traits;
        getPixelFormatTraits(row.format, traits);
        table.emplace(row.format,
                      Info(row.internalFormat, row.format_, row.type, traits.bpp, traits.compressed, traits.alpha));
    }
    return table;
}

// Shared by all textures. AUTO means no conversion: an image keeps its render format, and text
// stays RGBA8888.
PF s_defaultAlphaPixelFormat = PF::AUTO;

// Bytes per pixel of the uncompressed formats the converters read and write.
int bytesPerPixel(PF format)
{
    switch (format) {
    case PF::RGBA8888:
        return 4;
    case PF::RGB888:
        return 3;
    case PF::RGB565:
    case PF::AI88:
    case PF::RGBA4444:
    case PF::RGB5A1:
        return 2;
    case PF::A8:
    case PF::I8:
        return 1;
    default:
        return 0;
    }
}

// Weighted grey value. The weights add up to 1000 and the 500 rounds to nearest: pure red 255
// gives (76245 + 500) / 1000 = 76, and white gives exactly 255, so the cast cannot overflow.
inline unsigned char intensity(unsigned char r, unsigned char g, unsigned char b)
{
    return static_cast<unsigned char>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// 16-bit words in the machine's own byte order, written bytewise: the output may lie anywhere.
inline void put16(unsigned char* out, ssize_t pixel, unsigned int value)
{
    const auto word = static_cast<uint16_t>(value);
    std::memcpy(out + pixel * 2, &word, 2);
}

// Keeps the top 5, 6 and 5 bits of the channels and drops the rest without rounding. For (255,
// 128, 0) the parts are 31 << 11, 32 << 5 and 0, which gives 0xFC00.
inline unsigned int rgb565(unsigned int r, unsigned int g, unsigned int b)
{
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

// Keeps the top four bits of each channel, with red highest and alpha lowest: (255, 128, 0, 255)
// becomes 0xF80F.
inline unsigned int rgba4444(unsigned int r, unsigned int g, unsigned int b, unsigned int a)
{
    return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
}

// Alpha shrinks to its top bit, so 127 becomes fully transparent and 128 fully opaque. (255, 128,
// 0, 255) gives 0xF800 | 0x0400 | 1 = 0xFC01.
inline unsigned int rgb5a1(unsigned int r, unsigned int g, unsigned int b, unsigned int a)
{
    return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7);
}

// The output buffer of a conversion of dataLen source bytes; null when it cannot be had.
unsigned char* allocateOutput(ssize_t dataLen, int sourceBytes, PF target, ssize_t* outDataLen)
{
    const ssize_t pixels = dataLen > 0 ? dataLen / sourceBytes : 0;
    const ssize_t length = pixels * bytesPerPixel(target);
    // At least one byte is requested because malloc(0) may return null, which the callers would
    // take for a failed allocation.
    auto* out = static_cast<unsigned char*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (out)
        *outDataLen = length;
    return out;
}

// The rows of a single uncompressed level are packed as tightly as GL allows.
GLint unpackAlignmentFor(int pixelsWide, int bitsPerPixel)
{
    const long long bytesPerRow = static_cast<long long>(pixelsWide) * bitsPerPixel / 8;
    if (bytesPerRow % 8 == 0)
        return 8;
    if (bytesPerRow % 4 == 0)
        return 4;
    if (bytesPerRow % 2 == 1)
        return 1;
    return 2;
}

// Whether texels of this format all have alpha 1; a missing level is not known to.
bool texelsOpaque(PF format, const unsigned char* data, long long texels)
{
    switch (format) {
    case PF::RGB888:
    case PF::RGB565:
    case PF::I8:
        return true;
    case PF::RGBA8888:
        if (!data)
            return false;
        for (long long i = 0; i < texels; ++i) {
            // Alpha is the fourth byte of each texel, and the first one below 255 settles the
            // answer.
            if (data[i * 4 + 3] != 255)
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// Filled during static initialization and const from then on, so lookups need no lazy set-up.
const Texture2D::PixelFormatInfoMap Texture2D::_pixelFormatInfoTables = makePixelFormatInfoMap();

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    return _pixelFormatInfoTables;
}

// Affects later calls to initWithImage without a format and to initWithString. Textures already
// uploaded keep the format they have.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

Texture2D::Texture2D() = default;

// Gives back the reference held on the program and deletes the GL name if there still is one;
// after releaseGLTexture the name is 0 and is skipped.
Texture2D::~Texture2D()
{
    if (_shaderProgram)
        _shaderProgram->release();
    if (_name)
        GL::deleteTexture(_name);
}

std::string Texture2D::getDescription() const
{
    char text[128];
    // snprintf cuts the text at 127 characters and still terminates it. The sizes are cast to long
    // to match %ld whatever their declared type.
    std::snprintf(text, sizeof(text), "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return text;
}

// Wraps the data as a single level and leaves the rest to initWithMipmaps. The content size passed
// in is ignored, because the texture takes its size from pixelsWide and pixelsHigh.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                             const Size& /*contentSize*/)
{
    // A level stores its length as an int, so a longer buffer would be cut short by the cast
    // below.
    if (dataLen < 0 || dataLen > INT_MAX)
        return false;
    _MipmapInfo level;
    // The const is cast away just to fit the level structure; the upload only reads these bytes.
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = static_cast<int32_t>(fontSize);
    definition.fontDimensions = dimensions;
    definition.fontAlignmentH = hAlignment;
    definition.fontAlignmentV = vAlignment;
    definition.fontFillColor = Color3B::WHITE;
    definition.shadowEnabled = false;
    definition.strokeEnabled = false;
    return initWithString(text, definition);
}

// Has the platform draw the text into RGBA8888 pixels, converts them to the default alpha format
// if one is set, and uploads the result as one level. Null or empty text, an unknown vertical
// alignment and a failed drawing all return false before an existing texture is touched.
bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (!text || !*text)
        return false;

    // The vertical choice sits in the high four bits and the horizontal one in the low four, so
    // they combine with a plain OR: centred both ways is 0x30 | 0x03 = 0x33. The results are cast
    // to Device::TextAlign, so they have to agree with that enum.
    int vertical = 0;
    switch (textDefinition.fontAlignmentV) {
    case TextVAlignment::TOP:
        vertical = 0x10;
        break;
    case TextVAlignment::CENTER:
        vertical = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 0x20;
        break;
    default:
        return false;
    }
    int horizontal = 0x02; // anything but left and centre counts as right
    if (textDefinition.fontAlignmentH == TextHAlignment::LEFT)
        horizontal = 0x01;
    else if (textDefinition.fontAlignmentH == TextHAlignment::CENTER)
        horizontal = 0x03;
    const auto align = static_cast<Device::TextAlign>(vertical | horizontal);

    // Works on a copy, since the caller's definition is const and the sizes have to be multiplied
    // by the content scale factor. The font size is cut to a whole number again: 13 at a scale of
    // 1.5 is 19.5 and becomes 19.
    FontDefinition definition = textDefinition;
    const float scale = RenderHost::get()->getContentScaleFactor();
    definition.fontSize = static_cast<int32_t>(static_cast<float>(definition.fontSize) * scale);
    definition.fontDimensions.width *= scale;
    definition.fontDimensions.height *= scale;
    definition.strokeSize *= scale;
    definition.shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The Data object must live until the upload is over, because levelData may point straight
    // into its bytes.
    Data pixels = Device::getTextureDataForText(text, definition, align, width, height, premultiplied);
    if (pixels.isNull())
        return false;

    PixelFormat format = getDefaultAlphaPixelFormat();
    unsigned char* converted = nullptr;
    ssize_t convertedLength = 0;
    unsigned char* levelData = pixels.getBytes();
    ssize_t levelLength = pixels.getSize();
    if (format == PixelFormat::AUTO || format == PixelFormat::RGBA8888) {
        format = PixelFormat::RGBA8888;
    } else {
        // The format actually produced replaces the requested one. For a target the converter does
        // not handle, it is RGBA8888 again and converted is the input pointer.
        format = convertRGBA8888ToFormat(pixels.getBytes(), static_cast<ssize_t>(width) * height * 4, format,
                                         &converted, &convertedLength);
        if (converted) {
            levelData = converted;
            levelLength = convertedLength;
        }
    }

    _MipmapInfo level;
    level.address = levelData;
    level.len = static_cast<int>(levelLength);
    bool ok = initWithMipmaps(&level, 1, format, width, height);
    // When nothing was converted, this pointer is the memory inside pixels, and freeing it here
    // would release it twice.
    if (converted && converted != pixels.getBytes())
        std::free(converted);
    // This has to follow the upload, which resets the flag to false.
    if (ok)
        _hasPremultipliedAlpha = premultiplied;
    return ok;
}

// The common end of every upload. The arguments are checked before the old GL texture is deleted,
// so a refusal at that stage leaves the object as it was. Afterwards a new name is created, the
// filters are set and the levels go up from largest to smallest. The descriptive fields are
// written once every level has succeeded.
bool Texture2D::initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    if (mipmapsNum <= 0 || !mipmaps)
        return false;
    auto row = _pixelFormatInfoTables.find(pixelFormat);
    if (row == _pixelFormatInfoTables.end())
        return false;
    const PixelFormatInfo& info = row->second;

    if (info.compressed) {
        Configuration* conf = Configuration::getInstance();
        if (!conf->supportsPVRTC() && !conf->supportsETC() && !conf->supportsS3TC() && !conf->supportsATITC())
            return false;
    } else {
        // GL reads a whole level whatever length comes with it: a short one would be read past its end.
        long long width = pixelsWide;
        long long height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            // The arithmetic is 64-bit so that large dimensions do not overflow. A 3 x 3 level in
            // RGB888 needs 3 * 3 * 24 / 8 = 27 bytes, and the next level, 1 x 1, needs 3. A null
            // address passes the check, since GL then reserves storage without reading anything.
            const long long needed = width * height * info.bpp / 8;
            if (mipmaps[i].address && needed > 0 && mipmaps[i].len < needed) {
                log("Texture2D: level %d holds %d bytes, %lld needed for %lld x %lld", i, mipmaps[i].len, needed, width,
                    height);
                return false;
            }
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }

    // One alignment has to serve all levels. Row lengths change as the levels shrink, and 1 fits
    // any of them, so a larger value is chosen just for a single uncompressed level.
    GLint alignment = 1;
    if (mipmapsNum == 1 && !info.compressed)
        alignment = unpackAlignmentFor(pixelsWide, info.bpp);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // Initializing the same object again replaces its texture instead of leaking the earlier name.
    if (_name) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);
    // Stays false until all levels are up, so that a failed upload never leaves the texture marked
    // opaque.
    _opaque = false;

    // GL's default minification filter expects mipmaps, and a texture with one level would then be
    // incomplete and sample as black. The filter therefore depends on the number of levels.
    if (mipmapsNum == 1)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // Clamping also matters for sizes that are not powers of two: core OpenGL ES 2.0 treats such
    // textures as incomplete with a repeating wrap mode.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Reading the error here clears one left by earlier calls, which the check after the first
    // upload would otherwise blame on that level.
    const GLenum before = glGetError();
    if (before != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %s %d\n", before, "frameworks/kite/renderer/KTTexture2D", "initWithMipmaps",
            644);

    int width = pixelsWide;
    int height = pixelsHigh;
    bool opaque = !info.compressed;
    for (int i = 0; i < mipmapsNum; ++i) {
        unsigned char* data = mipmaps[i].address;
        // All levels have to be opaque for the texture to count as opaque. Once one is not, the &&
        // skips the scan of those that follow.
        opaque = opaque && texelsOpaque(pixelFormat, data, static_cast<long long>(width) * height);
        if (info.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, mipmaps[i].len, data);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, data);
        const GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            log("Texture2D: uploading level %d of %d x %d failed with GL error 0x%04X", i, width, height, err);
            return false;
        }
        // Each level is half the one before, rounded down and never below 1: a width of 5 goes 5,
        // 2, 1, 1.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    // Held in pixels here; getContentSize divides by the scale factor when asked.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1;
    _maxT = 1;
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    _opaque = opaque;

    // Gives the texture the program that drawAtPoint and drawInRect need, replacing one set before
    // this upload.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, s_defaultAlphaPixelFormat);
}

// Chooses between three ways up: existing mipmaps as they are, compressed data as it is, or a
// single uncompressed level that may be converted first. The requested format matters just for the
// last. A null image or one larger than the GL limit is refused.
bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image)
        return false;
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        log("Texture2D: an image of %d x %d is larger than the maximum texture size %d", imageWidth, imageHeight,
            maxTextureSize);
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE)
        format = renderFormat;

    if (image->getNumberOfMipmaps() > 1) {
        // Levels go up as they are: converting each one is not worth it.
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth, imageHeight);
    }

    const int64_t imageLength = image->getDataLen();
    // The length is narrowed to int further on, so it is checked while still 64-bit.
    if (imageLength < 0 || imageLength > INT_MAX)
        return false;

    if (image->isCompressed()) {
        _MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(imageLength);
        return initWithMipmaps(&level, 1, renderFormat, imageWidth, imageHeight);
    }

    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    // The result may differ from the requested format, because some sources have no converter. An
    // RGB565 image asked for as RGBA8888 stays RGB565, and the upload must be told so.
    const PixelFormat converted =
        convertDataToFormat(image->getData(), static_cast<ssize_t>(imageLength), renderFormat, format, &out, &outLen);
    const bool uploaded = initWithData(out, outLen, converted, imageWidth, imageHeight,
                                       Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    // Just a buffer made by the conversion is freed; unconverted pixels still belong to the image.
    if (out && out != image->getData())
        std::free(out);
    if (uploaded)
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return uploaded;
}

// Overwrites a rectangle of level 0 with pixels that must already be in the texture's own format,
// since nothing is converted here. Returns false if there is no GL texture or its format has no
// row.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (!_name)
        return false;
    auto row = _pixelFormatInfoTables.find(_pixelFormat);
    if (row == _pixelFormatInfoTables.end())
        return false;
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, row->second.format, row->second.type, data);
    // Can turn the flag off but never on again: replacing the translucent texels with opaque ones
    // does not prove anything about the rest of the texture.
    _opaque = _opaque && texelsOpaque(_pixelFormat, static_cast<const unsigned char*>(data),
                                      static_cast<long long>(width) * height);
    return true;
}

// Drops the GL object and keeps the other fields. Zeroing the name stops the destructor from
// deleting it a second time.
void Texture2D::releaseGLTexture()
{
    if (_name)
        GL::deleteTexture(_name);
    _name = 0;
}

// Converts the stored pixel size to content units: 200 pixels at a scale factor of 2 are reported
// as 100.
Size Texture2D::getContentSize() const
{
    const float factor = RenderHost::get()->getContentScaleFactor();
    return Size(_contentSize.width / factor, _contentSize.height / factor);
}

// The texture holds a reference on its program, which the destructor releases.
void Texture2D::setGLProgram(GLProgram* program)
{
    ktRetainAssign(_shaderProgram, program);
}

const char* Texture2D::getStringForFormat() const
{
    switch (_pixelFormat) {
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::A8:
        return "A8";
    case PixelFormat::I8:
        return "I8";
    case PixelFormat::AI88:
        return "AI88";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    case PixelFormat::PVRTC4:
        return "PVRTC4";
    case PixelFormat::PVRTC2:
        return "PVRTC2";
    // Formats not listed give null, BGRA8888, PVRTC2A and PVRTC4A among them, so a caller has to
    // check before printing the result.
    default:
        return nullptr;
    }
}

unsigned int Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(_pixelFormat);
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const
{
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE)
        return 0;
    auto row = _pixelFormatInfoTables.find(format);
    // Formats without a row never make a texture; they cost nothing.
    return row == _pixelFormatInfoTables.end() ? 0u : static_cast<unsigned int>(row->second.bpp);
}

// Sends the four values straight to GL. _antialiasEnabled is left alone, as it records the choice
// made through the two alias setters below.
void Texture2D::setTexParameters(const _TexParams& texParams)
{
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

// Does nothing if smoothing is already on. Without a GL texture the choice is still remembered,
// and the next initWithMipmaps picks its filters by it.
void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled)
        return;
    _antialiasEnabled = true;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    // Magnification has no mipmap variants, so the presence of levels changes just the
    // minification filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The counterpart of setAntiAliasTexParameters, choosing nearest sampling and keeping the same
// early returns.
void Texture2D::setAliasTexParameters()
{
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Has GL build the smaller levels from level 0. The minification filter is not changed here, but
// _hasMipmaps makes a later switch between the alias setters choose a mipmap filter.
void Texture2D::generateMipmap()
{
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

// Draws the texture at its pixel size with the point as its lower left corner, taking y as
// pointing up. With _maxS and _maxT at 1, a 64 x 32 texture at (10, 20) covers x from 10 to 74 and
// y from 20 to 52.
void Texture2D::drawAtPoint(const Vec2& point)
{
    const float width = static_cast<float>(_pixelsWide) * _maxS;
    const float height = static_cast<float>(_pixelsHigh) * _maxT;
    const float vertices[] = {point.x, point.y,          point.x + width, point.y,
                              point.x, point.y + height, point.x + width, point.y + height};
    // The second coordinate runs from _maxT at the lower edge to 0 at the upper one, because the
    // first row of the pixel data has coordinate 0 and belongs at the top.
    const float coordinates[] = {0.f, _maxT, _maxS, _maxT, 0.f, 0.f, _maxS, 0.f};
    drawQuad(vertices, coordinates);
}

// Stretches the texture over the rectangle. The corners must keep the order lower left, lower
// right, upper left, upper right, which matches both the coordinates and the triangle strip.
void Texture2D::drawInRect(const Rect& rect)
{
    const float vertices[] = {rect.origin.x,
                              rect.origin.y,
                              rect.origin.x + rect.size.width,
                              rect.origin.y,
                              rect.origin.x,
                              rect.origin.y + rect.size.height,
                              rect.origin.x + rect.size.width,
                              rect.origin.y + rect.size.height};
    const float coordinates[] = {0.f, _maxT, _maxS, _maxT, 0.f, 0.f, _maxS, 0.f};
    drawQuad(vertices, coordinates);
}

// Expects four corners of two floats each, in strip order, so that the four vertices make two
// triangles. GL reads both arrays during glDrawArrays, which is why the callers can keep them on
// the stack. Without a program nothing is drawn.
void Texture2D::drawQuad(const float* vertices, const float* coordinates)
{
    if (!_shaderProgram)
        return;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(_name);
    // The pointers are client memory: no array buffer may stay bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// ---- conversions -------------------------------------------------------------------------

namespace {
// Hands the input back unconverted, as the original format.
Texture2D::PixelFormat passThrough(const unsigned char* data, ssize_t dataLen, unsigned char** outData,
                                   ssize_t* outDataLen, Texture2D::PixelFormat format)
{
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    return format;
}
} // namespace

// Picks the converter by source format. The return value is the format of *outData, which is not
// necessarily the one requested. The caller compares *outData with data to learn who owns it: a
// different pointer came from malloc and must be freed.
Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen)
{
    if (format == originFormat || format == PixelFormat::AUTO) {
        return passThrough(data, dataLen, outData, outDataLen, originFormat);
    }
    switch (originFormat) {
    case PixelFormat::I8:
        return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::AI88:
        return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::RGB888:
        return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
    case PixelFormat::RGBA8888:
        return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
    // Sources such as A8, RGB565 and the other 16-bit colour formats have no converter and come
    // back unchanged.
    default:
        return passThrough(data, dataLen, outData, outDataLen, originFormat);
    }
}

// Spreads the one grey byte over the colour channels and uses full alpha where the target has any.
// A8 is not among the targets, so that request gets the input back as I8.
Texture2D::PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                    unsigned char** outData, ssize_t* outDataLen)
{
    // Sorting out the targets before allocating keeps bytesPerPixel from returning 0 below.
    switch (format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::RGB888:
    case PixelFormat::RGB565:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        break;
    default:
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::I8);
    }
    unsigned char* out = allocateOutput(dataLen, 1, format, outDataLen);
    // Running out of memory is not reported as an error: the caller receives the original pixels
    // with their original format, which are still consistent with each other.
    if (!out) {
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::I8);
    }
    const ssize_t pixels = *outDataLen / bytesPerPixel(format);
    switch (format) {
    case PixelFormat::RGBA8888:
        for (ssize_t i = 0; i < pixels; ++i) {
            out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i];
            out[i * 4 + 3] = 0xFF;
        }
        break;
    case PixelFormat::RGB888:
        for (ssize_t i = 0; i < pixels; ++i)
            out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i];
        break;
    case PixelFormat::RGB565:
        convertI8ToRGB565(data, dataLen, out);
        break;
    case PixelFormat::AI88:
        for (ssize_t i = 0; i < pixels; ++i) {
            out[i * 2] = data[i];
            out[i * 2 + 1] = 0xFF;
        }
        break;
    case PixelFormat::RGBA4444:
        for (ssize_t i = 0; i < pixels; ++i)
            put16(out, i, rgba4444(data[i], data[i], data[i], 0xFF));
        break;
    // Just RGB5A1 can get here, since the first switch has let through no other remaining target.
    default:
        convertI8ToRGB5A1(data, dataLen, out);
        break;
    }
    *outData = out;
    return format;
}

// Source pixels are two bytes, intensity and then alpha. RGB888, RGB565 and I8 lose the alpha,
// while A8 keeps nothing else.
Texture2D::PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen)
{
    switch (format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::RGB888:
    case PixelFormat::RGB565:
    case PixelFormat::A8:
    case PixelFormat::I8:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        break;
    default:
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::AI88);
    }
    unsigned char* out = allocateOutput(dataLen, 2, format, outDataLen);
    if (!out) {
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::AI88);
    }
    const ssize_t pixels = *outDataLen / bytesPerPixel(format);
    switch (format) {
    case PixelFormat::RGBA8888:
        for (ssize_t i = 0; i < pixels; ++i) {
            out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = data[i * 2];
            out[i * 4 + 3] = data[i * 2 + 1];
        }
        break;
    case PixelFormat::RGB888:
        for (ssize_t i = 0; i < pixels; ++i)
            out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = data[i * 2];
        break;
    case PixelFormat::RGB565:
        convertAI88ToRGB565(data, dataLen, out);
        break;
    case PixelFormat::A8:
        for (ssize_t i = 0; i < pixels; ++i)
            out[i] = data[i * 2 + 1];
        break;
    case PixelFormat::I8:
        for (ssize_t i = 0; i < pixels; ++i)
            out[i] = data[i * 2];
        break;
    case PixelFormat::RGBA4444:
        convertAI88ToRGBA4444(data, dataLen, out);
        break;
    default:
        convertAI88ToRGB5A1(data, dataLen, out);
        break;
    }
    *outData = out;
    return format;
}

// The source has no alpha, so targets that have it get 0xFF, and A8 is passed through as RGB888.
// The grey targets use the weighted intensity.
Texture2D::PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                        unsigned char** outData, ssize_t* outDataLen)
{
    switch (format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::RGB565:
    case PixelFormat::I8:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        break;
    default:
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::RGB888);
    }
    unsigned char* out = allocateOutput(dataLen, 3, format, outDataLen);
    if (!out) {
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::RGB888);
    }
    switch (format) {
    case PixelFormat::RGBA8888:
        convertRGB888ToRGBA8888(data, dataLen, out);
        break;
    case PixelFormat::RGB565:
        convertRGB888ToRGB565(data, dataLen, out);
        break;
    case PixelFormat::I8:
        convertRGB888ToI8(data, dataLen, out);
        break;
    case PixelFormat::AI88:
        convertRGB888ToAI88(data, dataLen, out);
        break;
    case PixelFormat::RGBA4444:
        convertRGB888ToRGBA4444(data, dataLen, out);
        break;
    default:
        convertRGB888ToRGB5A1(data, dataLen, out);
        break;
    }
    *outData = out;
    return format;
}

// Also serves initWithString for rendered text. Targets without alpha simply drop it; the colours
// are not multiplied by it. RGBA8888 as a target is passed through here, like any format outside
// the list.
Texture2D::PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                          PixelFormat format, unsigned char** outData,
                                                          ssize_t* outDataLen)
{
    switch (format) {
    case PixelFormat::RGB888:
    case PixelFormat::RGB565:
    case PixelFormat::A8:
    case PixelFormat::I8:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        break;
    default:
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::RGBA8888);
    }
    unsigned char* out = allocateOutput(dataLen, 4, format, outDataLen);
    if (!out) {
        return passThrough(data, dataLen, outData, outDataLen, PixelFormat::RGBA8888);
    }
    const ssize_t pixels = *outDataLen / bytesPerPixel(format);
    switch (format) {
    case PixelFormat::RGB888:
        for (ssize_t i = 0; i < pixels; ++i) {
            out[i * 3] = data[i * 4];
            out[i * 3 + 1] = data[i * 4 + 1];
            out[i * 3 + 2] = data[i * 4 + 2];
        }
        break;
    case PixelFormat::RGB565:
        convertRGBA8888ToRGB565(data, dataLen, out);
        break;
    case PixelFormat::A8:
        // Takes just the alpha byte, so the colour of the source has no effect on the result.
        for (ssize_t i = 0; i < pixels; ++i)
            out[i] = data[i * 4 + 3];
        break;
    case PixelFormat::I8:
        convertRGBA8888ToI8(data, dataLen, out);
        break;
    case PixelFormat::AI88:
        convertRGBA8888ToAI88(data, dataLen, out);
        break;
    case PixelFormat::RGBA4444:
        convertRGBA8888ToRGBA4444(data, dataLen, out);
        break;
    default:
        convertRGBA8888ToRGB5A1(data, dataLen, out);
        break;
    }
    *outData = out;
    return format;
}

// Like the converters below, this trusts the caller to supply a large enough buffer, here two
// bytes per source byte. Grey 128 becomes 0x8410: 16 for red and blue, and 32 for the wider green
// field.
void Texture2D::convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen; ++i)
        put16(outData, i, rgb565(data[i], data[i], data[i]));
}

// The constant 0xFF sets the single alpha bit, so grey 128 becomes 0x8421.
void Texture2D::convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen; ++i)
        put16(outData, i, rgb5a1(data[i], data[i], data[i], 0xFF));
}

// Halving dataLen gives the pixel count and ignores an odd byte at the end. The alpha at i * 2 + 1
// is not read.
void Texture2D::convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        const unsigned char value = data[i * 2];
        put16(outData, i, rgb565(value, value, value));
    }
}

// Intensity 0x80 with alpha 0x40 becomes 0x8884: three equal colour fields and then the alpha.
void Texture2D::convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        const unsigned char value = data[i * 2];
        put16(outData, i, rgba4444(value, value, value, data[i * 2 + 1]));
    }
}

// Soft edges turn hard here, because each alpha value ends up as either 0 or 1, split at 128.
void Texture2D::convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 2; ++i) {
        const unsigned char value = data[i * 2];
        put16(outData, i, rgb5a1(value, value, value, data[i * 2 + 1]));
    }
}

// Needs 4 output bytes for every 3 read, so the conversion cannot be done in place going forward:
// the write position would overtake the read position.
void Texture2D::convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        outData[i * 4] = data[i * 3];
        outData[i * 4 + 1] = data[i * 3 + 1];
        outData[i * 4 + 2] = data[i * 3 + 2];
        outData[i * 4 + 3] = 0xFF;
    }
}

void Texture2D::convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 3; ++i)
        put16(outData, i, rgb565(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]));
}

// One output byte per three read. Pure green 255 gives (149685 + 500) / 1000 = 150, well above the
// 76 for red.
void Texture2D::convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 3; ++i)
        outData[i] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
}

// Writes intensity first and alpha second, the byte order of GL_LUMINANCE_ALPHA. Pure blue gives
// the bytes 29 and 255.
void Texture2D::convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 3; ++i) {
        outData[i * 2] = intensity(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
        outData[i * 2 + 1] = 0xFF;
    }
}

void Texture2D::convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 3; ++i)
        put16(outData, i, rgba4444(data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 0xFF));
}

// With alpha given as 0xFF, the lowest bit of each word is set and every texel stays opaque.
void Texture2D::convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 3; ++i)
        put16(outData, i, rgb5a1(data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 0xFF));
}

// A fully transparent red texel, (255, 0, 0, 0), comes out as solid red, 0xF800, since its alpha
// is skipped.
void Texture2D::convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 4; ++i)
        put16(outData, i, rgb565(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]));
}

void Texture2D::convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 4; ++i)
        outData[i] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
}

// Unlike the conversion to I8, this keeps the alpha byte exactly; just the colour is reduced to
// one value.
void Texture2D::convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 4; ++i) {
        outData[i * 2] = intensity(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
        outData[i * 2 + 1] = data[i * 4 + 3];
    }
}

// Channel values are cut and not rounded, so 15 becomes 0 and 16 becomes 1, for alpha as well as
// for colour.
void Texture2D::convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 4; ++i)
        put16(outData, i, rgba4444(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]));
}

// The first three channels keep five bits each, while an alpha of 127 or less makes the texel
// fully transparent.
void Texture2D::convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    for (ssize_t i = 0; i < dataLen / 4; ++i)
        put16(outData, i, rgb5a1(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]));
}

} // namespace kite
