/*
 * Encodes a pixel buffer as PNG with libpng's simplified API, straight into a stdio file. The
 * arguments are checked before the file is opened, so a refused call leaves whatever is at the
 * path alone. Once it is open, encoding, flushing and closing run in that order whatever the
 * earlier steps gave, and only then are their results judged, so the handle is closed on failure
 * too.
 */
#include "platform/linux/PngWriter.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kite {

namespace {

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Only a regular file is ours to remove: the path may name a device or something else we only wrote to.
void removePartialFile(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        std::remove(path.c_str());
}

} // namespace

bool PngWriter::write(const std::string& path, const unsigned char* pixels, int width, int height, bool hasAlpha,
                      std::string* error)
{
    if (!pixels || width <= 0 || height <= 0)
        return fail(error, "no pixels to write to " + path);
    const int channels = hasAlpha ? 4 : 3;
    const int64_t rowBytes = static_cast<int64_t>(width) * channels;
    // libpng takes the row stride as a signed 32-bit number. With alpha the widest row that passes
    // is 536870911 pixels, 2147483644 bytes.
    if (rowBytes > INT32_MAX)
        return fail(error, "rows too long to write to " + path);

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail(error, "cannot open " + path + " for writing: " + std::strerror(errno));

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const bool encoded =
        png_image_write_to_stdio(&image, file, 0, pixels, static_cast<png_int_32>(rowBytes), nullptr) != 0;
    const std::string encodeMessage = image.message;
    png_image_free(&image);

    // Buffered bytes reach the disk only now: a full disk shows up here, not while encoding.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // Kept at once, because fclose may overwrite errno before the message is built.
    const int flushErrno = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = errno;

    if (!encoded) {
        removePartialFile(path);
        return fail(error, "cannot encode " + path + ": " + encodeMessage);
    }
    if (!flushed || !closed) {
        removePartialFile(path);
        // The first step that failed gives the reason: the flush if it failed, else the close.
        return fail(error, "cannot write " + path + ": " + std::strerror(flushed ? closeErrno : flushErrno));
    }
    return true;
}

} // namespace kite
