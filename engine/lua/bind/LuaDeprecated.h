#pragma once

struct lua_State;

// The older Lua API that scripts written for it still call: the global classes KTPoint, KTRect and
// KTSize (plain tables), KTArray and KTString, the labels kt.LabelBMFont and kt.LabelTTF, the four
// ktGL matrix-stack functions, and then a tolua.cast that understands the old class names. The
// stack runs the two in this order after every other binding. Each returns 0.
int register_all_kite_deprecated(lua_State* L);
int register_all_kite_manual_deprecated(lua_State* L);
