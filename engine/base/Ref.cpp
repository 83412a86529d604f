/*
 * Implements the reference count: a new object starts at 1, release() deletes it at 0, and
 * autorelease() leaves one release to the current pool.
 */
#include "base/Ref.h"

#include <atomic>

#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"

namespace kite {

namespace {
// Worker threads may construct objects the main thread adopts later.
std::atomic<unsigned int> s_objectCount{0};
} // namespace

Ref::Ref() : objectId(++s_objectCount), luaId(0), scriptObject(nullptr), _referenceCount(1) {}

Ref::~Ref()
{
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
    if (!engine)
        return;
    // Under Lua an id of 0 means the object never reached a script, so there is nothing to remove;
    // a JavaScript engine is told of each object.
    if (luaId != 0 || engine->getScriptType() == kScriptTypeJavascript)
        engine->removeScriptObjectByObject(this);
}

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    --_referenceCount;
    if (_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kite
