/*
 * Reads script files straight from the file system, using names unchanged as paths; only regular
 * files count as existing.
 */
#include "lua/ScriptFiles.h"

#include <sys/stat.h>

#include <cstdio>

namespace kite {

// Plain file-system access until the engine's search paths take over.

bool ScriptFiles::exists(const std::string& name)
{
    struct stat info;
    return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ScriptFiles::fullPath(const std::string& name)
{
    return name;
}

bool ScriptFiles::read(const std::string& name, std::string& bytes)
{
    if (!exists(name))
        return false;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return false;
    std::string content;
    char buffer[16 * 1024];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        content.append(buffer, count);
    // fread returns 0 at the end and on an error alike, so the error flag is read before the file
    // closes and decides whether bytes is replaced.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    bytes.swap(content);
    return true;
}

} // namespace kite
