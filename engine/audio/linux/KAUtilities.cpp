/*
 * Looks a relative path up on disk under the bundle folder and hands the input back when that
 * finds no regular file.
 */
#include "audio/linux/KAUtilities.h"

#include <sys/stat.h>

#include "platform/linux/FileUtilsLinux.h"

namespace KiteAudio {

std::string KAUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    auto* files = dynamic_cast<kite::FileUtilsLinux*>(kite::FileUtils::getInstance());
    if (!files || path.empty())
        return path;
    const std::string candidate = files->getBundleFolder() + path;
    struct stat info;
    // S_ISREG turns down directories of that name.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return candidate;
    return path;
}

} // namespace KiteAudio
