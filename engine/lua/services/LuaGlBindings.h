#pragma once

#include <string>
#include <vector>

struct lua_State;

// The global "gl" table (OpenGL ES 2.0 for scripts), the class kt.GLNode with create and
// setShaderProgram, and the table kt.DrawPrimitives. Returns 1.
int tolua_opengl_open(lua_State* L);
// kt.GLNode's registerScriptDrawHandler and unregisterScriptDrawHandler, added once the class
// exists. Returns 0 for a null state, else 1.
int register_glnode_manual(lua_State* L);

namespace kite::lua_gl {

// Tests the arguments from 1 on against kinds, one letter each: n number, s string, t table,
// b boolean, N and T an optional number and table; then that nothing follows. On the first
// failure raises tolua++'s argument error "error in function '<function>'." with the details.
void checkArguments(lua_State* L, const char* kinds, const char* function);

// The names in GL's extension text: cut at each space and comma, where the character after a cut
// is never a cut itself and a final separator adds nothing; null text (no context) gives none.
std::vector<std::string> extensionNames(const char* text);

// The draw primitive functions, into the module being registered.
void registerDrawPrimitives(lua_State* L);

} // namespace kite::lua_gl
