#pragma once

#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/SchedulerScriptHandlerEntry.h"
#include "base/Timer.h"
#include "base/Vector.h"

namespace kite {

struct _listEntry;
struct _hashUpdateRecord;
struct _hashSelectorEntry;

// Drives everything that happens over time: per-frame updates by priority, interval timers,
// script timers and functions handed over from other threads. Main thread only, except
// performFunctionInEngineThread.
class Scheduler : public Ref
{
public:
    // The action manager's priority: runs before every other per-frame update.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // NaN and +infinity are refused; below zero time stands still (the scale is kept as 0).
    void setTimeScale(float timeScale);

    void update(float dt);

    void schedule(const std::function<void(float)>& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

    template <class T> void scheduleUpdate(T* target, int priority, bool paused)
    {
        // The target lives through its own update: a script called from it may let it go.
        schedulePerFrame(
            [target](float dt) {
                target->retain();
                target->update(dt);
                target->release();
            },
            target, priority, paused);
    }
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    bool isScheduled(const std::string& key, void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);

    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int entryId);

    // The one operation other threads may call: runs fn on the main thread at the end of the
    // next update.
    void performFunctionInEngineThread(const std::function<void()>& fn);

private:
    friend class Timer;

    _hashSelectorEntry* findOrAddTimerRecord(void* target, bool paused);
    void unscheduleTimer(Timer* timer, void* target);
    void removeTimerAt(_hashSelectorEntry* element, ssize_t index);
    void removeTimerRecord(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, const std::function<void(float)>& callback, void* target, int priority,
                    bool paused);
    void appendIn(_listEntry** list, const std::function<void(float)>& callback, void* target, bool paused);

    float _timeScale = 1.0f;

    _listEntry* _negativeUpdates = nullptr;
    _listEntry* _zeroUpdates = nullptr;
    _listEntry* _positiveUpdates = nullptr;
    _hashUpdateRecord* _updatesByTarget = nullptr;

    _hashSelectorEntry* _timersByTarget = nullptr;
    _hashSelectorEntry* _currentTimerRecord = nullptr;
    bool _currentTimerRecordRemoved = false;
    bool _updatesLocked = false;

    Vector<SchedulerScriptHandlerEntry*> _scriptTimers;

    std::vector<std::function<void()>> _queuedFunctions;
    std::mutex _queueMutex;
};

} // namespace kite
