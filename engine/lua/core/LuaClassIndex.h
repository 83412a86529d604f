#pragma once

struct lua_State;

namespace kite {

// Gives every class registered so far an index handler the JIT compiler can follow: for an object with no
// peer table and a method-name key, the method is found by raw lookups along the class chain; every other
// case (peer tables, variables, numeric keys, class tables, anything unexpected) goes to the binding
// runtime's own handler, so what a lookup finds is unchanged. Objects that may have a peer are remembered
// (tolua.setpeer, debug.setfenv and field stores on objects mark them) in a table scripts do not see.
// Classes registered later keep the runtime's handler. Later calls install what is new.
void installClassIndex(lua_State* L);

} // namespace kite
