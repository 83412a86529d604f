/*
 * Keeps a script function id for native code, numbers each entry, and hands the id back on
 * destruction.
 */
#include "base/ScriptHandlerEntry.h"

#include <atomic>
#include <new>

#include "base/ScriptEngineManager.h"

namespace kite {

namespace {
std::atomic<int> s_entryCount{0};
}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler)
{
    return ktCreate(new (std::nothrow) ScriptHandlerEntry(handler));
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(++s_entryCount) {}

ScriptHandlerEntry::~ScriptHandlerEntry()
{
    if (_handler != 0) {
        // peekInstance, not getInstance: an entry that outlives the manager must not create a new
        // one.
        ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
        if (manager && manager->getScriptEngine())
            manager->getScriptEngine()->removeScriptHandler(_handler);
        _handler = 0;
    }
}

} // namespace kite
