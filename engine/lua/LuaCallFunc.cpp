/*
 * Runs a function that receives the action itself and its target, so a script handler can be
 * looked up by action. Cloning therefore has to copy both the function and the handler registered
 * for the object.
 */
#include "lua/LuaCallFunc.h"

#include <new>

#include "lua/ScriptHandlerMgr.h"

namespace kite {

LuaCallFunc* LuaCallFunc::create(const std::function<void(void*, Node*)>& func)
{
    auto* action = new (std::nothrow) LuaCallFunc();
    if (!action)
        return nullptr;
    action->initWithFunction(func);
    action->autorelease();
    return action;
}

bool LuaCallFunc::initWithFunction(const std::function<void(void*, Node*)>& func)
{
    _functionLua = func;
    return true;
}

void LuaCallFunc::execute()
{
    // Without a function of its own the action behaves as a plain CallFuncN.
    if (_functionLua)
        _functionLua(this, _target);
    else
        CallFuncN::execute();
}

LuaCallFunc* LuaCallFunc::clone() const
{
    auto* copy = new (std::nothrow) LuaCallFunc();
    if (!copy)
        return nullptr;
    copy->_functionLua = _functionLua;
    // The clone owns a handler id of its own, so releasing either leaves the other working.
    if (!copyObjectHandler(const_cast<LuaCallFunc*>(this), copy, ScriptHandlerMgr::HandlerType::CallFunc)) {
        // The copy is not yet in the autorelease pool, so it can be deleted directly.
        delete copy;
        return nullptr;
    }
    copy->autorelease();
    return copy;
}

} // namespace kite
