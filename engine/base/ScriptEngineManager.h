#pragma once

#include "base/ScriptEngineProtocol.h"

namespace kite {

// Holds the one installed script engine.
class ScriptEngineManager
{
public:
    static ScriptEngineManager* getInstance();
    // The manager if it exists, without creating it (used while objects die at shutdown).
    static ScriptEngineManager* peekInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    static void sendNodeEventToLua(Node* node, int action);
    static bool sendNodeEventToJS(Node* node, int action);
    static bool sendNodeEventToJSExtended(Node* node, int action);

    ~ScriptEngineManager();

private:
    ScriptEngineManager() = default;

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace kite
