#pragma once

#include "base/ScriptHandlerEntry.h"

namespace kite {

class TimerScriptHandler;

// A timer that a script created: calls the script function every interval until removed.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry
{
public:
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    bool init(float interval, bool paused);

    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void setPaused(bool paused) { _paused = paused; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }
    void markForDeletion() { _markedForDeletion = true; }

protected:
    explicit SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

    TimerScriptHandler* _timer = nullptr; // owned
    bool _paused = false;
    bool _markedForDeletion = false;
};

} // namespace kite
