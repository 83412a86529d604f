#pragma once

// Helpers shared by the fuzz targets that must hand their input to an API taking a file name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace kite::fuzz {

// A folder of this process under TMPDIR (or /tmp), made on first use and removed at exit.
inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kite-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::string made = pattern + "/";
        static std::string removeAtExit;
        removeAtExit = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return made;
    }();
    return folder;
}

// Writes the bytes to a file of that name in the scratch folder and returns its path.
inline std::string writeScratchFile(const char* name, const void* data, size_t size)
{
    const std::string path = scratchFolder() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
    return path;
}

// The bytes as an anonymous in-memory file, reachable as /proc/self/fd/<fd>; -1 when none can
// be made. The caller closes it.
inline int writeMemoryFile(const char* name, const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create(name, 0);
    if (fd < 0)
        return -1;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    return fd;
}

} // namespace kite::fuzz
