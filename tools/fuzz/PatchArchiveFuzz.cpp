// Patch archives as a server may send them, unpacked by the updater into a folder of their own:
// whatever the archive holds, nothing may appear beside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "update/GameFileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    const std::string root = kite::fuzz::scratchFolder() + "patch/";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root + "update");
    const std::string archive = root + "update/p.zip";
    if (FILE* file = std::fopen(archive.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    {
        GameFileUtils updater("http://127.0.0.1/", "http://127.0.0.1/v.xml", root + "update");
        GameFileUtils::VersionTag tag{GameFileUtils::Version("1.0.1"), "p.zip", ""};
        updater.uncompress(&tag);
    }
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "update")
            std::abort();
    return 0;
}
