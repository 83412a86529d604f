/*
 * Looks up bits per pixel and the compressed and alpha flags in one switch, with no shared state.
 * The traits are written only on success, so callers check the result before using them.
 */
#include "platform/PixelFormat.h"

namespace kite {

bool getPixelFormatTraits(PixelFormat format, PixelFormatTraits& traits)
{
    switch (format) {
    // Entries read bits per pixel, compressed, alpha: {32, false, true} makes a row of 10 pixels
    // 40 bytes.
    case PixelFormat::BGRA8888:
    case PixelFormat::RGBA8888:
        traits = {32, false, true};
        return true;
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::AI88:
        traits = {16, false, true};
        return true;
    case PixelFormat::RGB565:
        traits = {16, false, false};
        return true;
    case PixelFormat::RGB888:
        traits = {24, false, false};
        return true;
    case PixelFormat::A8:
    case PixelFormat::I8:
        traits = {8, false, false};
        return true;
    case PixelFormat::PVRTC2:
        traits = {2, true, false};
        return true;
    case PixelFormat::PVRTC2A:
        traits = {2, true, true};
        return true;
    case PixelFormat::PVRTC4:
        traits = {4, true, false};
        return true;
    case PixelFormat::PVRTC4A:
        traits = {4, true, true};
        return true;
    default:
        return false;
    }
}

} // namespace kite
