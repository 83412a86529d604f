/*
 * Delivers named notifications to registered callbacks. Registrations sit in one vector behind one
 * mutex, and each carries a serial number that identifies it for as long as it stands. post()
 * copies the matching callbacks under the lock, then uses the serials to ask, just before each
 * call, whether the registration is still there.
 */
#include "audio/linux/NotificationHub.h"

#include <algorithm>
#include <utility>

namespace KiteAudio {

const char kAudioManagerInitialisedNotification[] = "kKAN_AudioManagerInitialised";
const char kBadAlContextNotification[] = "kKAN_BadAlContext";
const char kAsynchLoadCompleteNotification[] = "kKAN_AsynchLoadComplete";
const char kSessionInterruptionNotification[] = "AudioSessionInterruption";
const char kWillResignActiveNotification[] = "ApplicationWillResignActive";
const char kDidBecomeActiveNotification[] = "ApplicationDidBecomeActive";
const char kWillTerminateNotification[] = "ApplicationWillTerminate";

NotificationHub* NotificationHub::getInstance()
{
    // Never destroyed: what is torn down at exit (the application facade ends the sound engine,
    // whose manager unregisters here) may run after this function's statics are gone.
    static NotificationHub* hub = new NotificationHub();
    return hub;
}

void NotificationHub::addObserver(const std::string& name, const void* owner, Observer observer)
{
    std::lock_guard<std::mutex> guard(_lock);
    // The serial is taken under the lock and not given back on removal, so it tells apart two
    // registrations with the same name and owner. Such duplicates are not filtered: both get
    // called.
    _entries.push_back(Entry{name, owner, std::move(observer), _nextSerial++});
}

void NotificationHub::removeObserver(const void* owner)
{
    std::lock_guard<std::mutex> guard(_lock);
    _entries.erase(
        std::remove_if(_entries.begin(), _entries.end(), [owner](const Entry& e) { return e.owner == owner; }),
        _entries.end());
}

void NotificationHub::removeObserver(const void* owner, const std::string& name)
{
    std::lock_guard<std::mutex> guard(_lock);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return e.owner == owner && e.name == name; }),
                   _entries.end());
}

void NotificationHub::post(const std::string& name, long value)
{
    // Copies, since a callback may change _entries and move its storage. If A, B and C observe a
    // name and A removes B, B's serial is gone at its turn and only A and C run. An observer added
    // during the post is not in this list and waits for the next one.
    std::vector<std::pair<unsigned long, Observer>> due;
    {
        std::lock_guard<std::mutex> guard(_lock);
        for (const Entry& e : _entries) {
            if (e.name == name)
                due.emplace_back(e.serial, e.observer);
        }
    }
    for (auto& [serial, observer] : due) {
        // An observer removed by an earlier one in this post is not called.
        bool present;
        {
            std::lock_guard<std::mutex> guard(_lock);
            present =
                std::any_of(_entries.begin(), _entries.end(), [s = serial](const Entry& e) { return e.serial == s; });
        }
        if (present)
            observer(name, value);
    }
}

int NotificationHub::observerCount(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(_lock);
    return static_cast<int>(
        std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace KiteAudio
