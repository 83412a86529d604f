#include "lua/bind/editor/LuaArmatureWrapper.h"

#include "lua/core/ScriptHandlerMgr.h"

namespace kite {

LuaArmatureWrapper::~LuaArmatureWrapper()
{
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

} // namespace kite
