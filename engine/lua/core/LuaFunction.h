#pragma once

struct lua_State;

namespace kite {

class LuaStack;

// A Lua function that native code keeps under a handler id and calls later, on the engine's main
// state. Any coroutine of that state may hand it over: the id lives in the registry they all
// share. The id goes back when this object goes (or on release), unless the state that issued it
// has closed since, taking its registry along.
class LuaFunction
{
public:
    // The function at index lo of L; id 0, holding nothing, for any other value.
    LuaFunction(lua_State* L, int lo);
    ~LuaFunction();
    LuaFunction(const LuaFunction&) = delete;
    LuaFunction& operator=(const LuaFunction&) = delete;

    int handler() const { return _handler; }
    // The stack to call the function on; null without a function or once its state has closed.
    LuaStack* stack() const;
    void release();

    // The main state of the stack L belongs to (L may be a coroutine of it); L itself for a state
    // without a stack.
    static lua_State* mainState(lua_State* L);
    // The engine's stack while the engine's state is main; null once that state has closed.
    static LuaStack* stackOf(lua_State* main);

private:
    lua_State* _main;
    int _handler;
};

} // namespace kite
