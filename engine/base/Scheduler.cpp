/*
 * Runs timed work once per frame. update() scales the step, calls per-frame callbacks from three
 * lists (negative, zero and positive priority), steps interval timers target by target, sweeps out
 * marked updates, steps script timers and last runs functions queued by other threads. Two hash
 * tables keyed by the target's address lead to its update entry and to its timers. Callbacks may
 * come back in to schedule or remove work, so removals during a pass are deferred: updates are
 * marked while _updatesLocked is set, and the timer record being stepped outlives its last timer
 * until the pass leaves it.
 */
#include "base/Scheduler.h"

#include <cmath>
#include <new>

#include <uthash.h>
#include <utlist.h>

#include "base/KtArray.h"
#include "base/Refusal.h"
#include "base/SchedulerScriptHandlerEntry.h"

namespace kite {

// One per-frame update, linked into the list of its priority band.
struct _listEntry
{
    _listEntry* prev = nullptr;
    _listEntry* next = nullptr;
    std::function<void(float)> callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    // Set instead of unlinking while update() runs; the sweep near its end removes the entry
    // unless schedulePerFrame() has cleared the mark by then.
    bool markedForDeletion = false;
};

// Where a target's update entry lives.
struct _hashUpdateRecord
{
    // The address of the band's head pointer, because unlinking the first entry has to change the
    // head itself.
    _listEntry** list = nullptr;
    _listEntry* entry = nullptr;
    void* target = nullptr;
    UT_hash_handle hh;
};

// A target's timers.
struct _hashSelectorEntry
{
    _ktArray* timers = nullptr; // retained Timer*
    // Also the hash key, so it must not change while the record is linked. It is a bare pointer
    // that keeps no reference to the target.
    void* target = nullptr;
    // Position of the timer pass in timers. Signed, since removing the timer at index 0 during its
    // own step takes it to -1 until the loop increments it.
    ssize_t timerIndex = 0;
    Timer* currentTimer = nullptr;
    // Tells the pass that it owes currentTimer a release: whoever took the timer out mid-step
    // retained it first.
    bool currentTimerRemoved = false;
    bool paused = false;
    UT_hash_handle hh;
};

namespace {

// Starting capacities, not limits.
constexpr int kTimerArrayCapacity = 10;
constexpr int kScriptTimerCapacity = 20;
constexpr int kQueuedFunctionCapacity = 30;

} // namespace

Scheduler::Scheduler()
{
    _scriptTimers.reserve(kScriptTimerCapacity);
    _queuedFunctions.reserve(kQueuedFunctionCapacity);
}

Scheduler::~Scheduler()
{
    // Done in the body, while the members still exist, because dying callbacks may call back into
    // the scheduler.
    unscheduleAll();
}

void Scheduler::setTimeScale(float timeScale)
{
    // Either would make a frame's time NaN (infinity times a step of 0), which every timer and
    // running action then keeps.
    if (std::isnan(timeScale) || timeScale == INFINITY) {
        // The former scale stays. Minus infinity is not refused: it falls through to the clamp
        // below and becomes 0.
        refuseCall("Scheduler::setTimeScale", "the time scale is not a finite number");
        return;
    }
    // Time does not run backwards.
    _timeScale = timeScale < 0.0f ? 0.0f : timeScale;
}

// ---- timers -------------------------------------------------------------------

namespace {

// A timer of NaN seconds would never fire.
bool refuseInterval(float interval)
{
    if (!std::isnan(interval))
        return false;
    refuseCall("Scheduler::schedule", "the interval is not a number");
    return true;
}

Timer* timerAt(_hashSelectorEntry* element, ssize_t index)
{
    return static_cast<Timer*>(element->timers->arr[index]);
}

template <class TimerType, class Match> ssize_t findTimer(_hashSelectorEntry* element, Match match)
{
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        // Both kinds of timer share one array; the cast skips the other kind, so a key is never
        // compared with a selector timer.
        auto* timer = dynamic_cast<TimerType*>(timerAt(element, i));
        if (timer && match(timer))
            return i;
    }
    return -1;
}

} // namespace

// Returns the target's timer record, making it if needed, or null when memory runs out. The paused
// flag belongs to the whole record and is used only when it is made: a target that already has one
// keeps its current state.
_hashSelectorEntry* Scheduler::findOrAddTimerRecord(void* target, bool paused)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (element)
        return element;
    element = new (std::nothrow) _hashSelectorEntry();
    if (!element)
        return nullptr;
    element->timers = ktArrayNew(kTimerArrayCapacity);
    if (!element->timers) {
        delete element;
        return nullptr;
    }
    element->target = target;
    element->paused = paused;
    HASH_ADD_PTR(_timersByTarget, target, element);
    return element;
}

void Scheduler::schedule(const std::function<void(float)>& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    // Checked before the record is made, so a refused call leaves no empty record behind.
    if (refuseInterval(interval))
        return;
    _hashSelectorEntry* element = findOrAddTimerRecord(target, paused);
    if (!element)
        return;
    ssize_t index = findTimer<TimerTargetCallback>(element, [&](TimerTargetCallback* t) { return t->getKey() == key; });
    // Scheduling the same key again for a target only changes the interval. The existing timer
    // keeps its callback, repeat count and delay, and the ones passed now are dropped.
    if (index != -1) {
        timerAt(element, index)->setInterval(interval);
        return;
    }

    auto* timer = new (std::nothrow) TimerTargetCallback();
    if (!timer)
        return;
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    ktArrayAppendObjectWithResize(element->timers, timer);
    // The array holds its own reference, so the one from construction is given up here and removal
    // from the array can free the timer.
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    if (refuseInterval(interval))
        return;
    _hashSelectorEntry* element = findOrAddTimerRecord(target, paused);
    if (!element)
        return;
    ssize_t index =
        findTimer<TimerTargetSelector>(element, [&](TimerTargetSelector* t) { return t->getSelector() == selector; });
    // As with keys, a selector already scheduled for this target gets the new interval and nothing
    // else.
    if (index != -1) {
        timerAt(element, index)->setInterval(interval);
        return;
    }

    auto* timer = new (std::nothrow) TimerTargetSelector();
    if (!timer)
        return;
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    ktArrayAppendObjectWithResize(element->timers, timer);
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, SCHEDULER_REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (!target || key.empty())
        return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (!element)
        return;
    ssize_t index = findTimer<TimerTargetCallback>(element, [&](TimerTargetCallback* t) { return t->getKey() == key; });
    if (index != -1)
        removeTimerAt(element, index);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (!target || !selector)
        return;
    // Keys are compared by address, so the lookup needs the same Ref* to void* conversion that
    // scheduling made.
    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &key, element);
    if (!element)
        return;
    ssize_t index =
        findTimer<TimerTargetSelector>(element, [&](TimerTargetSelector* t) { return t->getSelector() == selector; });
    if (index != -1)
        removeTimerAt(element, index);
}

void Scheduler::unscheduleTimer(Timer* timer, void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (!element)
        return;
    // Looks for this very timer object, whichever kind it is, rather than for a key or selector.
    ssize_t index = ktArrayGetIndexOfObject(element->timers, timer);
    if (index != -1)
        removeTimerAt(element, index);
}

// Takes one timer out of a record and drops the array's reference to it. The record itself goes
// with its last timer, so the caller must not touch element afterwards.
void Scheduler::removeTimerAt(_hashSelectorEntry* element, ssize_t index)
{
    Timer* timer = timerAt(element, index);
    if (timer == element->currentTimer && !element->currentTimerRemoved) {
        // Running right now: the timer pass releases it once its step is over.
        timer->retain();
        element->currentTimerRemoved = true;
    }

    // Released only once the bookkeeping is consistent: its destruction may run arbitrary
    // code (captured objects) that comes back into the scheduler.
    ktArrayRemoveObjectAtIndex(element->timers, index, false);
    // Later timers have moved down one place, so the pass steps back with them. With index 2
    // running and index 0 removed, timerIndex becomes 1 and the loop's increment reaches 2, where
    // the former index 3 now is.
    if (element->timerIndex >= index)
        element->timerIndex--;

    if (element->timers->num == 0) {
        // update() still reads this record's timers and its hash link after the callback returns,
        // so it is only flagged here and freed there.
        if (_currentTimerRecord == element)
            _currentTimerRecordRemoved = true;
        else
            removeTimerRecord(element);
    }
    timer->release();
}

// Must not be called on the record the timer pass is standing on, except by the pass itself once
// it has read the next link.
void Scheduler::removeTimerRecord(_hashSelectorEntry* element)
{
    // Unlinked first, so whatever dying timers run cannot reach this record.
    HASH_DEL(_timersByTarget, element);
    ktArrayFree(element->timers);
    delete element;
}

bool Scheduler::isScheduled(const std::string& key, void* target) const
{
    if (!target || key.empty())
        return false;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (!element)
        return false;
    return findTimer<TimerTargetCallback>(element, [&](TimerTargetCallback* t) { return t->getKey() == key; }) != -1;
}

// ---- per-frame updates --------------------------------------------------------

void Scheduler::priorityIn(_listEntry** list, const std::function<void(float)>& callback, void* target, int priority,
                           bool paused)
{
    auto* entry = new (std::nothrow) _listEntry();
    auto* record = new (std::nothrow) _hashUpdateRecord();
    if (!entry || !record) {
        delete entry;
        delete record;
        return;
    }
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Behind every entry of equal priority. The list is sorted, so an entry that belongs at the
    // back (the head's prev is the tail) needs no walk.
    _listEntry* before = nullptr;
    if (*list && priority < (*list)->prev->priority) {
        for (_listEntry* elem = *list; elem; elem = elem->next) {
            if (priority < elem->priority) {
                before = elem;
                break;
            }
        }
    }
    // With before left null, utlist appends instead. Example: adding 3 to priorities 1, 3, 3, 7
    // stops the walk at 7 and links the new entry behind both 3s.
    DL_PREPEND_ELEM(*list, before, entry);

    record->list = list;
    record->entry = entry;
    record->target = target;
    HASH_ADD_PTR(_updatesByTarget, target, record);
}

void Scheduler::appendIn(_listEntry** list, const std::function<void(float)>& callback, void* target, bool paused)
{
    // Every entry of this list has priority 0, so the new one goes to the back.
    priorityIn(list, callback, target, 0, paused);
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused)
{
    _hashUpdateRecord* record = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, record);
    if (record) {
        // A priority cannot change while the lists are being walked.
        if (record->entry->priority == priority || _updatesLocked) {
            // Clearing the mark rescues an update that was unscheduled earlier in the same frame.
            // The stored callback stays, and the one passed now is not used.
            record->entry->markedForDeletion = false;
            record->entry->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    // The sign picks the band, and update() walks the negative, zero and positive bands in that
    // order. PRIORITY_SYSTEM is INT_MIN, so it sorts to the front of the first one.
    if (priority == 0)
        appendIn(&_zeroUpdates, callback, target, paused);
    else if (priority < 0)
        priorityIn(&_negativeUpdates, callback, target, priority, paused);
    else
        priorityIn(&_positiveUpdates, callback, target, priority, paused);
}

void Scheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateRecord* record = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &entry->target, record);
    if (!record)
        return;
    DL_DELETE(*record->list, record->entry);
    HASH_DEL(_updatesByTarget, record);
    _listEntry* doomed = record->entry;
    delete record;
    // Last: destroying the callback may run code that comes back into the scheduler.
    delete doomed;
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    _hashUpdateRecord* record = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, record);
    if (!record)
        return;
    // The lock also covers the interval timers, so an update unscheduled from a timer is only
    // marked too. Unlinking at once could free the successor that a list walk has saved.
    if (_updatesLocked)
        record->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(record->entry);
}

// ---- removal of everything ----------------------------------------------------

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (element) {
        // Emptying the array could delete the timer whose step is still on the call stack. The
        // extra reference keeps it alive until update() sees the flag and releases it.
        if (element->currentTimer && !element->currentTimerRemoved &&
            ktArrayContainsObject(element->timers, element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerRemoved = true;
        }
        ktArrayRemoveAllObjects(element->timers);
        if (_currentTimerRecord == element)
            _currentTimerRecordRemoved = true;
        else
            removeTimerRecord(element);
    }
    // Updates live in their own table, so this is needed whether or not the target had timers.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    _hashSelectorEntry* element = nullptr;
    _hashSelectorEntry* nextElement = nullptr;
    // Timers carry no priority, so they go whatever minPriority is. HASH_ITER has saved the next
    // record before the body frees this one.
    HASH_ITER(hh, _timersByTarget, element, nextElement)
    {
        unscheduleAllForTarget(element->target);
    }

    _listEntry* entry = nullptr;
    _listEntry* nextEntry = nullptr;
    // Bands that lie wholly below minPriority are skipped: with 5, neither the negative nor the
    // zero list is walked, and the positive walk takes entries from 5 up.
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_negativeUpdates, entry, nextEntry)
        {
            if (entry->priority >= minPriority)
                unscheduleUpdate(entry->target);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_zeroUpdates, entry, nextEntry)
        {
            unscheduleUpdate(entry->target);
        }
    }
    DL_FOREACH_SAFE(_positiveUpdates, entry, nextEntry)
    {
        if (entry->priority >= minPriority)
            unscheduleUpdate(entry->target);
    }

    // The entries move to a local list that dies at the end of the function. Their handlers are
    // thus given back when _scriptTimers is already empty and usable again.
    Vector<SchedulerScriptHandlerEntry*> doomed(std::move(_scriptTimers));
    _scriptTimers.reserve(kScriptTimerCapacity);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

// ---- pausing ------------------------------------------------------------------

void Scheduler::pauseTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    // The timer pass reads this flag once per record, so a target paused by one of its own timers
    // still has its remaining timers stepped in that frame. An update's flag is read right before
    // its callback and acts at once.
    if (element)
        element->paused = true;
    _hashUpdateRecord* record = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, record);
    if (record)
        record->entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_timersByTarget, &target, element);
    if (element)
        element->paused = false;
    _hashUpdateRecord* record = nullptr;
    HASH_FIND_PTR(_updatesByTarget, &target, record);
    if (record)
        record->entry->paused = false;
}

// ---- script timers ------------------------------------------------------------

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry =
        SchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
    // Callers get 0 when no entry could be made.
    if (!entry)
        return 0;
    _scriptTimers.pushBack(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId)
{
    for (ssize_t i = _scriptTimers.size() - 1; i >= 0; --i) {
        SchedulerScriptHandlerEntry* entry = _scriptTimers.at(i);
        if (static_cast<unsigned int>(entry->getEntryId()) == entryId) {
            // Only marked: the entry may be the one whose script is running, and erasing it here
            // would shift the indices under the loop in update(), which takes it out later.
            entry->markForDeletion();
            break;
        }
    }
}

// ---- other threads ------------------------------------------------------------

void Scheduler::performFunctionInEngineThread(const std::function<void()>& fn)
{
    // Guards only the queue. The function is copied in and runs later, in update(), with the lock
    // released.
    std::lock_guard<std::mutex> lock(_queueMutex);
    _queuedFunctions.push_back(fn);
}

// ---- the frame ----------------------------------------------------------------

void Scheduler::update(float dt)
{
    // Stays set until the marked updates have been swept, so neither the list walks nor the timer
    // pass unlinks an entry behind their back.
    _updatesLocked = true;

    // The scaled step is used for the rest of the frame, script timers included; at scale 0
    // callbacks still run, with a step of 0.
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    // Per-frame updates. Removals only mark while locked, so the saved successor stays valid.
    _listEntry* entry = nullptr;
    _listEntry* nextEntry = nullptr;
    for (_listEntry** list : {&_negativeUpdates, &_zeroUpdates, &_positiveUpdates}) {
        // An update added by a callback already runs this frame if it lands behind the saved
        // successor or in a band not yet walked.
        DL_FOREACH_SAFE(*list, entry, nextEntry)
        {
            if (!entry->paused && !entry->markedForDeletion)
                entry->callback(dt);
        }
    }

    // Interval timers, record by record in the order targets were first scheduled.
    for (_hashSelectorEntry* element = _timersByTarget; element;) {
        _currentTimerRecord = element;
        _currentTimerRecordRemoved = false;

        if (!element->paused) {
            // The count is read again on each turn, so timers that a callback adds to this target
            // are stepped in the same pass.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex) {
                element->currentTimer = timerAt(element, element->timerIndex);
                element->currentTimerRemoved = false;
                element->currentTimer->update(dt);
                if (element->currentTimerRemoved)
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        // Read only after the timers have run, so a record linked behind this one by a callback is
        // visited as well.
        auto* nextElement = static_cast<_hashSelectorEntry*>(element->hh.next);
        // The flag alone is not enough: a callback may remove the target's last timer and then
        // schedule a new one, which lands in this same record.
        if (_currentTimerRecordRemoved && element->timers->num == 0)
            removeTimerRecord(element);
        element = nextElement;
    }

    for (_listEntry** list : {&_negativeUpdates, &_zeroUpdates, &_positiveUpdates}) {
        // The lock is still held, so a dying callback that unschedules another target only marks
        // it and the saved successor stays valid.
        DL_FOREACH_SAFE(*list, entry, nextEntry)
        {
            if (entry->markedForDeletion)
                removeUpdateFromHash(entry);
        }
    }

    _updatesLocked = false;
    // Left set, it would make a later removal of that record's last timer flag the record instead
    // of freeing it.
    _currentTimerRecord = nullptr;

    // Script timers, newest first.
    for (ssize_t i = _scriptTimers.size() - 1; i >= 0; --i) {
        // A script may have shortened the list: if five entries are cleared while i is 4, the
        // indices 3 to 0 are skipped here.
        if (i >= _scriptTimers.size())
            continue;
        SchedulerScriptHandlerEntry* scriptEntry = _scriptTimers.at(i);
        if (scriptEntry->isMarkedForDeletion()) {
            // Its death gives the handler back to the script engine: only once it is out.
            scriptEntry->retain();
            // Going downwards, an erase shifts only entries that were already visited.
            _scriptTimers.erase(i);
            scriptEntry->release();
        } else if (!scriptEntry->isPaused()) {
            // The script may empty the list while its function runs.
            scriptEntry->retain();
            scriptEntry->getTimer()->update(dt);
            scriptEntry->release();
        }
    }

    // Functions from other threads. Ones queued while these run wait for the next frame.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_queuedFunctions.empty())
            return;
        // Swapped out so that the lock is gone before the functions run. One of them may queue
        // another, and std::mutex cannot be locked twice by the same thread.
        functions.swap(_queuedFunctions);
    }
    for (const auto& fn : functions)
        fn();
}

} // namespace kite
