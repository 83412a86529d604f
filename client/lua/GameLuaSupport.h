#pragma once

#include <string>

struct lua_State;
struct tolua_Error;

// What the hand-written game bindings share: the argument errors and number conversions of the
// game's Lua API, and the emptying of a deleted object's userdata.
namespace gamelua {

// "#ferror in function '<member>'." through tolua++ (argument line added); does not return.
int argumentError(lua_State* L, const char* member, tolua_Error* error);
// "invalid 'self' in function '<member>'"; does not return.
int invalidSelf(lua_State* L, const char* member);
// "invalid 'self' in accessing variable '<field>'"; does not return.
int invalidSelfVariable(lua_State* L, const char* field);
// "#vinvalid type in variable assignment." through tolua++; does not return.
int assignmentError(lua_State* L, tolua_Error* error);

// An object argument that the native takes by reference: nil is refused as well.
bool isObjectByReference(lua_State* L, int index, const char* type, tolua_Error* error);

// A number truncated toward zero to 32 bits, saturating at the limits; NaN gives 0.
int toInt(lua_State* L, int index, int fallback = 0);
unsigned int toUInt(lua_State* L, int index, unsigned int fallback = 0);
// A text argument taken as a string object: nil (or absent) gives the empty text.
std::string toText(lua_State* L, int index);

// After a native delete: the userdata holds null from now on (later calls raise invalid 'self'),
// and the address is forgotten, so an object born later at the same address gets a fresh value
// and no collector runs for the dead one.
void emptyUserdata(lua_State* L, int index);

} // namespace gamelua
