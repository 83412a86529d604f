#pragma once

namespace kite {

// How the pixels of an image or a texture are laid out.
enum class PixelFormat
{
    NONE = -1,
    AUTO = 0,
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
};

// One mipmap level: the bytes are not owned.
struct _MipmapInfo
{
    unsigned char* address = nullptr;
    int len = 0;
};

// What a format is, apart from how GL takes it.
struct PixelFormatTraits
{
    int bpp = 0;
    bool compressed = false;
    bool alpha = false;
};

// The traits of the formats a texture can be made of; false for every other format (the
// software-decoded compressed families, NONE and AUTO).
bool getPixelFormatTraits(PixelFormat format, PixelFormatTraits& traits);

} // namespace kite
