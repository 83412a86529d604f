// The updater's server list and version file as a server may send them: the first byte picks
// the document, the rest is its body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "update/GameFileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::vector<GameFileUtils::GameServer> servers;
        GameFileUtils::parseServerList(body, servers);
    } else {
        GameFileUtils::Version announced;
        std::vector<GameFileUtils::VersionTag> tags;
        if (GameFileUtils::parseVersionFile(body, announced, tags)) {
            for (const auto& tag : tags)
                (void)(tag.version > announced || tag.version < announced);
        }
    }
    return 0;
}
