/*
 * Finds a module's script along package.path and leaves the loaded chunk on the Lua stack. The
 * name loses its extension, its dots become slashes, and the first candidate that exists is read
 * whole and handed to the LuaStack belonging to the state.
 */
#include "lua/core/LuaLoader.h"

#include <climits>
#include <cstdlib>

#include "lua.hpp"

#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"

namespace kite::detail {

std::string stripScriptExtension(const std::string& name)
{
    const size_t compiled = name.rfind(".luac");
    if (compiled != std::string::npos)
        return name.substr(0, compiled);
    const std::string source = ".lua";
    if (name.size() >= source.size() && name.compare(name.size() - source.size(), source.size(), source) == 0)
        return name.substr(0, name.size() - source.size());
    return name;
}

} // namespace kite::detail

int kite_lua_loader(lua_State* L)
{
    size_t length = 0;
    const char* argument = luaL_checklstring(L, 1, &length);
    std::string name = kite::detail::stripScriptExtension(std::string(argument, length));
    // The extension has to be gone by now, or its dot would become a slash too: "ui.menu.lua" is
    // cut to "ui.menu" and then turns into "ui/menu".
    for (char& c : name) {
        if (c == '.')
            c = '/';
    }

    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_getfield(L, -1, "path");
    const std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    kite::FileUtils* files = kite::FileUtils::getInstance();
    if (!files)
        return 0;
    std::string found;
    size_t begin = 0;
    while (found.empty() && begin < searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string entry = searchPath.substr(begin, end - begin);
        if (entry.compare(0, 2, "./") == 0)
            entry.erase(0, 2);
        // Only the part before "?.lua" is used, and an entry without that mark serves as a prefix
        // unchanged. For "./src/?.lua" and "ui/menu" the first candidate is "src/ui/menu.luac".
        const size_t mark = entry.find("?.lua");
        const std::string folder = mark == std::string::npos ? entry : entry.substr(0, mark);
        for (const char* extension : {".luac", ".lua"}) {
            const std::string candidate = folder + name + extension;
            if (files->isFileExist(candidate)) {
                found = candidate;
                break;
            }
        }
        begin = end + 1;
    }
    if (found.empty())
        return 0;

    kite::LuaStack* stack = kite::LuaStack::fromState(L);
    long size = 0;
    unsigned char* bytes = stack ? files->getFileData(found, "rb", &size) : nullptr;
    if (!bytes)
        return 0;
    // luaLoadBuffer is given the length as an int, so a larger file is freed and treated as not
    // found.
    if (size > INT_MAX) {
        std::free(bytes);
        return 0;
    }
    stack->luaLoadBuffer(L, reinterpret_cast<const char*>(bytes), static_cast<int>(size), found.c_str(),
                         stack->isTrustedScriptPath(files->fullPathForFilename(found)));
    std::free(bytes);
    return 1;
}
