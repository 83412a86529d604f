/*
 * Owns the one installed script engine and forwards node events to it. The manager is created by
 * the first getInstance call, while the event senders only look at the existing one, so sending an
 * event never creates a manager. With no engine installed, a send does nothing and the bool
 * senders answer false.
 */
#include "base/ScriptEngineManager.h"

#include <cstring>
#include <new>

namespace kite {

CommonScriptEventData::CommonScriptEventData(int inHandler, const char* inName, Ref* inSource, const char* inClassName)
    : handler(inHandler), source(inSource)
{
    // Zero filling and copying at most size - 1 bytes keep both arrays terminated: a 70-character
    // name is cut to its first 63 characters.
    std::memset(name, 0, sizeof(name));
    std::memset(sourceTypeName, 0, sizeof(sourceTypeName));
    if (inName)
        std::strncpy(name, inName, sizeof(name) - 1);
    if (inClassName)
        std::strncpy(sourceTypeName, inClassName, sizeof(sourceTypeName) - 1);
}

namespace {
ScriptEngineManager* s_scriptEngineManager = nullptr;

ScriptEngineProtocol* installedEngine()
{
    return s_scriptEngineManager ? s_scriptEngineManager->getScriptEngine() : nullptr;
}

int sendNodeEvent(Node* node, int action)
{
    ScriptEngineProtocol* engine = installedEngine();
    if (!engine)
        return 0;
    // The payload points at this function's own action parameter, so it is valid only until
    // sendEvent returns.
    BasicScriptEventData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event);
}
} // namespace

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_scriptEngineManager)
        s_scriptEngineManager = new (std::nothrow) ScriptEngineManager();
    return s_scriptEngineManager;
}

ScriptEngineManager* ScriptEngineManager::peekInstance()
{
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance()
{
    delete s_scriptEngineManager;
    s_scriptEngineManager = nullptr;
}

ScriptEngineManager::~ScriptEngineManager()
{
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine)
{
    // Without this check, installing the current engine again would delete it and then store the
    // dangling pointer.
    if (engine == _scriptEngine)
        return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine()
{
    // Cleared before deletion so objects released by the engine's destructor find no engine.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

void ScriptEngineManager::sendNodeEventToLua(Node* node, int action)
{
    sendNodeEvent(node, action);
}

bool ScriptEngineManager::sendNodeEventToJS(Node* node, int action)
{
    ScriptEngineProtocol* engine = installedEngine();
    if (!engine)
        return false;
    // The flag is cleared as it is honoured, so it holds back one event; sendNodeEventToJSExtended
    // leaves it set.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventToJSExtended(Node* node, int action)
{
    ScriptEngineProtocol* engine = installedEngine();
    if (!engine || engine->isCalledFromScript())
        return false;
    return sendNodeEvent(node, action) != 0;
}

} // namespace kite
