#pragma once

#include <functional>
#include <string>

namespace KiteAudio {

// What the audio session tells its delegate.
class AudioSessionDelegate
{
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

// The audio session: how this application's sound mixes with others'. Linux has no such
// service, so this object only keeps what it was told and answers what tests set. Interruptions
// (a call, an alarm) come only from interrupt(). Main thread.
class AudioSession
{
public:
    static const char* const kCategoryAmbient;
    static const char* const kCategorySoloAmbient;
    static const char* const kCategoryPlayback;
    static const char* const kCategoryPlayAndRecord;

    static AudioSession* getInstance();

    // Stores the category; the answer set by setCategoryResult (true unless set).
    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    // Stores the state when the answer set by setActiveResult is true (it is unless set).
    bool setActive(bool active);
    bool isActive() const { return _active; }
    int activationAttempts() const { return _activationAttempts; }

    bool isOtherAudioPlaying() const { return _otherAudioPlaying; }
    // The output route's name; empty when there is none.
    const std::string& audioRoute() const { return _route; }

    void setDelegate(AudioSessionDelegate* delegate) { _delegate = delegate; }
    AudioSessionDelegate* delegate() const { return _delegate; }

    // Waits between retries of the session's callers; a real sleep unless replaced.
    void wait(double seconds);

    // Answers tests set, and the interruptions they raise: interrupt(true) tells the delegate
    // that an interruption began and posts the interruption notification with the began value.
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }
    void setAudioRoute(const std::string& route) { _route = route; }
    void setCategoryResult(bool result) { _categoryResult = result; }
    void setActiveResult(bool result) { _activeResult = result; }
    void setWaitFunction(std::function<void(double)> wait) { _wait = std::move(wait); }
    void interrupt(bool began);
    // Back to a fresh session: no category, inactive, default answers.
    void reset();

private:
    std::string _category;
    bool _active = false;
    int _activationAttempts = 0;
    bool _otherAudioPlaying = false;
    std::string _route = "Speaker";
    bool _categoryResult = true;
    bool _activeResult = true;
    AudioSessionDelegate* _delegate = nullptr;
    std::function<void(double)> _wait;
};

} // namespace KiteAudio
