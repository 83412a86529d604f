/*
 * Carries armature load progress to the script function bound to the wrapper, and unbinds that
 * function when the wrapper dies.
 */
#include "lua/bind/editor/LuaArmatureWrapper.h"

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaEventData.h"
#include "lua/core/ScriptHandlerMgr.h"

namespace kite {

LuaArmatureWrapper::~LuaArmatureWrapper()
{
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float percent)
{
    if (ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::ArmatureEvent) == 0)
        return;
    // The event holds the address of the percent parameter, so it is good only during this call.
    ArmatureWrapperEventData wrapperData(ArmatureWrapperEventData::LoadProgress, &percent);
    BasicScriptEventData data(this, &wrapperData);
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->handleEvent(ScriptHandlerMgr::HandlerType::ArmatureEvent, &data);
}

} // namespace kite
