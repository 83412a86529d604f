// The key-value store's file loaders. The first input byte picks the file: even, the store file
// (the target appends the CRC-32 that the loader checks first, so the fuzzer reaches the
// records); odd, the older XML file, which every read of a key consults and rewrites.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <zlib.h>

#include "FuzzSupport.h"
#include "base/Data.h"
#include "base/UserDefault.h"

using kite::UserDefault;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::string folder = [] {
        const std::string made = kite::fuzz::scratchFolder();
        UserDefault::setStoragePath(made);
        UserDefault::setXMLFilePath(made + "UserDefault.xml");
        return made;
    }();
    (void)folder;
    const bool xml = data[0] & 1;
    const std::string storePath = UserDefault::getStorageFilePath();
    const std::string xmlPath = UserDefault::getXMLFilePath();
    std::remove(storePath.c_str());
    std::remove((storePath + ".bad").c_str());
    std::remove(xmlPath.c_str());
    if (xml) {
        kite::fuzz::writeScratchFile("UserDefault.xml", data + 1, size - 1);
    } else {
        std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
        kite::fuzz::writeScratchFile("UserDefault.store", bytes.data(), bytes.size());
    }

    UserDefault* store = UserDefault::getInstance();
    if (!store)
        return 0;
    // Every getter on a few short keys, so each stored kind is converted to every other.
    for (const char* key : {"a", "b", "key", ""}) {
        (void)store->getBoolForKey(key, false);
        (void)store->getIntegerForKey(key, 0);
        (void)store->getFloatForKey(key, 0.f);
        (void)store->getDoubleForKey(key, 0.0);
        (void)store->getStringForKey(key, "");
        (void)store->getDataForKey(key, kite::Data());
    }
    UserDefault::destroyInstance();
    return 0;
}
