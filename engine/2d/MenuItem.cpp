#include "2d/MenuItem.h"

#include <cstdio>

#include "base/ScriptEngineManager.h"

namespace kite {

bool MenuItem::initWithCallback(const ktMenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate()
{
    if (!_enabled)
        return;
    // The callback or the script handler may remove this item from its menu; it must outlive both,
    // and the script event must name a live item.
    retain();
    if (_callback)
        _callback(this);
    if (_scriptType != kScriptTypeNone) {
        ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
        ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
        if (engine) {
            BasicScriptEventData data(this);
            ScriptEvent event(kMenuClickedEvent, &data);
            engine->sendEvent(&event);
        }
    }
    release();
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

void MenuItem::setEnabled(bool enabled)
{
    _enabled = enabled;
}

Rect MenuItem::rect() const
{
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

std::string MenuItem::getDescription() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "<MenuItem | tag = %d>", _tag);
    return buffer;
}

} // namespace kite
