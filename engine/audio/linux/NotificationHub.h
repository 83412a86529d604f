#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace KiteAudio {

// Names of the notifications the audio layers post and observe.
extern const char kAudioManagerInitialisedNotification[]; // "kKAN_AudioManagerInitialised"
extern const char kBadAlContextNotification[];            // "kKAN_BadAlContext"
extern const char kAsynchLoadCompleteNotification[];      // "kKAN_AsynchLoadComplete"
extern const char kSessionInterruptionNotification[];     // value: kInterruptionBegan or kInterruptionEnded
extern const char kWillResignActiveNotification[];
extern const char kDidBecomeActiveNotification[];
extern const char kWillTerminateNotification[];
constexpr long kInterruptionEnded = 0;
constexpr long kInterruptionBegan = 1;

// The platform's notifications, as a small observer hub keyed by name. An observer is an owner
// pointer and a function; posting calls the name's observers in the order they were added, on the
// posting thread, outside the hub's lock, so an observer may add or remove observers.
class NotificationHub
{
public:
    using Observer = std::function<void(const std::string& name, long value)>;

    static NotificationHub* getInstance();

    void addObserver(const std::string& name, const void* owner, Observer observer);
    // Every observation of the owner, or only those of one name.
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    void post(const std::string& name, long value = 0);
    int observerCount(const std::string& name) const;

private:
    struct Entry
    {
        std::string name;
        const void* owner;
        Observer observer;
        unsigned long serial;
    };
    mutable std::mutex _lock;
    std::vector<Entry> _entries;
    unsigned long _nextSerial = 0;
};

} // namespace KiteAudio
