// The zip-archive reader: every entry of the archive is listed and read through minizip as the
// file utilities and the updater use it, and the first entry once more by name through
// FileUtils::getFileDataFromZip (size ceiling, CRC check).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "base/ZipReader.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = [] {
        kite::ZipUtils::setMaxInflatedSize(8u * 1024u * 1024u);
        return true;
    }();
    (void)limited;
    const std::string path = kite::fuzz::writeScratchFile("archive.zip", data, size);
    kite::unzFile zip = kite::unzOpen(path.c_str());
    if (!zip)
        return 0;
    std::string firstName;
    kite::unz_global_info global;
    if (kite::unzGetGlobalInfo(zip, &global) == UNZ_OK && kite::unzGoToFirstFile(zip) == UNZ_OK) {
        // A bounded walk: a hostile central directory may claim any number of entries.
        for (int entries = 0; entries < 64; ++entries) {
            char name[260];
            kite::unz_file_info info;
            if (kite::unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
                break;
            if (entries == 0)
                firstName = name;
            if (kite::unzOpenCurrentFile(zip) == UNZ_OK) {
                unsigned char chunk[4096];
                size_t total = 0;
                int got = 0;
                while (total < (1u << 20) && (got = kite::unzReadCurrentFile(zip, chunk, sizeof(chunk))) > 0)
                    total += static_cast<size_t>(got);
                kite::unzCloseCurrentFile(zip);
            }
            if (kite::unzGoToNextFile(zip) != UNZ_OK)
                break;
        }
    }
    kite::unzClose(zip);
    if (!firstName.empty()) {
        long length = 0;
        unsigned char* bytes = kite::FileUtils::getInstance()->getFileDataFromZip(path, firstName, &length);
        std::free(bytes);
    }
    return 0;
}
