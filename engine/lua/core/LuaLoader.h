#pragma once

#include <string>

struct lua_State;

// The require searcher of the engine: for module a.b.c it tries a/b/c.luac, then a/b/c.lua under
// each entry of package.path, through the engine's file lookup. Returns the compiled chunk (or
// the load error text) as one result, or no result when nothing is found.
int kite_lua_loader(lua_State* L);

namespace kite::detail {
// Cuts the name at its last ".luac" or, failing that, a trailing ".lua".
std::string stripScriptExtension(const std::string& name);
} // namespace kite::detail
