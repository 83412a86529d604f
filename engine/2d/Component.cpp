/*
 * Gives components their default behaviour: entering, leaving and updating do nothing natively and
 * only send an event to a JavaScript engine, if there is one. Subclasses that override these
 * methods without calling the base send no such event.
 */
#include "2d/Component.h"

#include <new>

#include "base/ScriptEngineManager.h"

namespace kite {

namespace {

// Component events only concern a JavaScript engine, and not for calls that came from script.
void sendComponentEventToJS(Component* component, int action)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // The mark serves for one call: it is cleared here, so the next event that starts in native
    // code is sent again.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    // The data points at this function's own parameter, so it is valid only until sendEvent
    // returns.
    BasicScriptEventData data(component, &action);
    ScriptEvent event(kComponentEvent, &data);
    engine->sendEvent(&event);
}

enum
{
    kComponentOnEnter = 0,
    kComponentOnExit = 1,
    kComponentOnUpdate = 2
};

} // namespace

Component::Component()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // Looked up once: an engine set after construction does not make this component send events.
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Component* Component::create()
{
    return ktCreate(new (std::nothrow) Component(), [&](Component* component) { return component->init(); });
}

bool Component::init()
{
    return true;
}

void Component::onEnter()
{
    if (_scriptType == kScriptTypeJavascript)
        sendComponentEventToJS(this, kComponentOnEnter);
}

void Component::onExit()
{
    if (_scriptType == kScriptTypeJavascript)
        sendComponentEventToJS(this, kComponentOnExit);
}

void Component::update(float delta)
{
    (void)delta;
    if (_scriptType == kScriptTypeJavascript)
        sendComponentEventToJS(this, kComponentOnUpdate);
}

bool Component::serialize(void* data)
{
    (void)data;
    return true;
}

} // namespace kite
