#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kite {
namespace test {

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes. path() ends in "/".
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-test-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            _path = std::string(made) + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return _path; }

    // Writes a file below the folder, making the folders on the way; returns its full path.
    std::string write(const std::string& relative, const std::string& content) const
    {
        std::filesystem::path full = std::filesystem::path(_path) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return full.string();
    }

private:
    std::string _path;
};

} // namespace test
} // namespace kite
