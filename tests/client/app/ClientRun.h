#pragma once

#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kite::test {

// The whole file, or empty when it cannot be read.
inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rgb
{
    int r, g, b;
};

inline bool close(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A PNG file as RGBA, top row first. `alpha` tells whether the file itself has an alpha channel.
struct PngPicture
{
    bool read = false;
    unsigned width = 0;
    unsigned height = 0;
    bool alpha = false;
    std::vector<unsigned char> pixels;
};

inline PngPicture readPng(const std::string& path)
{
    PngPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    picture.read = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    if (!picture.read)
        picture.pixels.clear();
    return picture;
}

// What a run of the client left: its exit status, its output and its screenshot.
struct Shot
{
    int exitCode = -1;
    std::string out;
    std::string err;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // RGBA, top row first; empty without a screenshot

    Rgb at(int x, int yFromBottom) const
    {
        const size_t i = (static_cast<size_t>(height - 1 - yFromBottom) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    int count(const Rgb& colour, int tolerance) const
    {
        int found = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            found += close({pixels[i], pixels[i + 1], pixels[i + 2]}, colour, tolerance) ? 1 : 0;
        return found;
    }
};

// Runs a shell command with its output sent to outFile and errFile, then reads both back, and the
// screenshot at `png` when it has the size given (none is looked for when `png` is empty).
inline Shot runShell(const std::string& command, const std::string& outFile, const std::string& errFile,
                     const std::string& png = "", int width = 0, int height = 0)
{
    Shot shot;
    const int status = std::system((command + " >" + outFile + " 2>" + errFile).c_str());
    shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    shot.out = readText(outFile);
    shot.err = readText(errFile);
    if (png.empty())
        return shot;
    PngPicture picture = readPng(png);
    if (picture.read && static_cast<int>(picture.width) == width && static_cast<int>(picture.height) == height) {
        shot.width = width;
        shot.height = height;
        shot.pixels = std::move(picture.pixels);
    }
    return shot;
}

} // namespace kite::test
