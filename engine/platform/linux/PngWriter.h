#pragma once

#include <string>

namespace kite {

// Saves pixel buffers as PNG files.
class PngWriter
{
public:
    // Writes width × height pixels, the top row first, 4 bytes per pixel (RGBA) when hasAlpha and 3 (RGB)
    // otherwise, rows tightly packed. On failure no partial file is left and error (when given) says why.
    static bool write(const std::string& path, const unsigned char* pixels, int width, int height, bool hasAlpha,
                      std::string* error = nullptr);
};

} // namespace kite
