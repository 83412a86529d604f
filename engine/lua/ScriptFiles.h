#pragma once

#include <string>

namespace kite {

// How the Lua layer reaches script files: names resolve like every other engine file, so the
// writable update tree can shadow the shipped scripts.
class ScriptFiles
{
public:
    static bool exists(const std::string& name);
    static std::string fullPath(const std::string& name);
    // The whole file; false (bytes untouched) when it is missing or unreadable.
    static bool read(const std::string& name, std::string& bytes);
};

} // namespace kite
