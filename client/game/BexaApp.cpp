/*
 * Wraps an event name in a data object with a null value and sends it through the script engine,
 * addressed to the one static instance; without a manager or an engine the event is dropped.
 */
#include "game/BexaApp.h"

#include "base/ScriptEngineManager.h"
#include "game/BexaAppData.h"

BexaApp BexaApp::_instance;

void BexaApp::notifyAppEvent(const std::string& name)
{
    kite::ScriptEngineManager* manager = kite::ScriptEngineManager::peekInstance();
    kite::ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
    if (!engine)
        return;
    BexaAppData data(name, kite::Value::Null);
    // Handlers are registered by the address scripts know, the Ref one.
    kite::BasicScriptEventData eventData(static_cast<kite::Ref*>(this), static_cast<kite::Ref*>(&data));
    kite::ScriptEvent event(kite::kCallFuncEvent, &eventData);
    engine->sendEvent(&event);
}
