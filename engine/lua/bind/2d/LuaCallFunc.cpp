#include "lua/bind/2d/LuaCallFunc.h"

#include <new>

#include "lua/core/ScriptHandlerMgr.h"

namespace kite {

LuaCallFunc* LuaCallFunc::create(const std::function<void(void*, Node*)>& func)
{
    return ktCreate(new (std::nothrow) LuaCallFunc(), [&](LuaCallFunc* action) { action->initWithFunction(func); });
}

bool LuaCallFunc::initWithFunction(const std::function<void(void*, Node*)>& func)
{
    _functionLua = func;
    return true;
}

void LuaCallFunc::execute()
{
    if (_functionLua)
        _functionLua(this, _target);
    else
        CallFuncN::execute();
}

LuaCallFunc* LuaCallFunc::clone() const
{
    return ktCreate(new (std::nothrow) LuaCallFunc(), [&](LuaCallFunc* copy) {
        copy->_functionLua = _functionLua;
        // The clone owns a handler id of its own, so releasing either leaves the other working.
        return copyObjectHandler(const_cast<LuaCallFunc*>(this), copy, ScriptHandlerMgr::HandlerType::CallFunc) != 0;
    });
}

} // namespace kite
