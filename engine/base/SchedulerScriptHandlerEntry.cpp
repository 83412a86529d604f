#include "base/SchedulerScriptHandlerEntry.h"

#include <new>

#include "base/Timer.h"

namespace kite {

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    auto* entry = new (std::nothrow) SchedulerScriptHandlerEntry(handler);
    if (entry && entry->init(interval, paused)) {
        entry->autorelease();
        return entry;
    }
    delete entry;
    return nullptr;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    _timer = new (std::nothrow) TimerScriptHandler();
    if (!_timer)
        return false;
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (_timer)
        _timer->release();
    _timer = nullptr;
}

} // namespace kite
