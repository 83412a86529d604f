#pragma once

class TransMsg;
struct lua_State;

// Helpers of the game's Lua API declarations (tools/bindgen/game.bindings).
namespace gamelua {

// A message copied from a pointer: more than one frame's payload is refused (std::length_error,
// which reaches the script as an error); a null pointer or a count below 1 gives an empty one.
TransMsg* newTransMsg(const void* data, int length);
// Appends count bytes from the pointer; a count outside 0..4104 is refused (std::length_error)
// before anything is read.
void writeData(TransMsg& message, const void* data, int count);
// The size limited to the length of the Lua text at the index (a number's text included).
int withinText(lua_State* L, int index, int size);
// The byte length of the Lua text at the index; 0 for anything else.
unsigned long textLength(lua_State* L, int index);

} // namespace gamelua
