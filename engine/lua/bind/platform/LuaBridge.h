#pragma once

struct lua_State;

namespace kite {

// Ties Lua functions to ids that platform code can hold.
class LuaBridge
{
public:
    // The function's bridge id, the same for its whole life (from 1, one counter for all).
    // Each call adds one to its retain count, which goes to *retainCount when given.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCount);

private:
    static int _newFunctionId;
};

} // namespace kite
