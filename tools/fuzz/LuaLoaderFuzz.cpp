// The script loader on bytes from an untrusted place: plain source, signed and encrypted chunks
// (under the build's key) and "NSWF" containers are unpacked and compiled, never run.
// Bytecode is refused here; trusted bytecode is native code and is not fuzzed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lua.hpp"

#include "lua/core/LuaStack.h"
#include "lua/core/ScriptKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static kite::LuaStack* stack = [] {
        kite::LuaStack* made = kite::LuaStack::create();
        if (!made)
            std::abort();
        made->retain();
        made->setXXTEAKeyAndSign(kite::ScriptKey::key(), kite::ScriptKey::keyLength(), kite::ScriptKey::sign(),
                                 kite::ScriptKey::signLength());
        return made;
    }();
    if (size > (1u << 20))
        return 0;
    lua_State* L = stack->luaState();
    const int status =
        stack->luaLoadBuffer(L, reinterpret_cast<const char*>(data), static_cast<int>(size), "=fuzz", false);
    // Either a function or an error message, nothing else.
    if ((status == 0 && !lua_isfunction(L, -1)) || (status != 0 && !lua_isstring(L, -1)))
        std::abort();
    lua_settop(L, 0);
    return 0;
}
