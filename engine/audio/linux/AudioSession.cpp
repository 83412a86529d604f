/*
 * Keeps the audio session's state in one process-wide object and answers its callers from stored
 * results. An interruption goes out by two routes in a fixed order: first the delegate's virtual
 * call, then a hub notification carrying the began or ended value.
 */
#include "audio/linux/AudioSession.h"

#include <chrono>
#include <thread>

#include "audio/linux/NotificationHub.h"

namespace KiteAudio {

const char* const AudioSession::kCategoryAmbient = "Ambient";
const char* const AudioSession::kCategorySoloAmbient = "SoloAmbient";
const char* const AudioSession::kCategoryPlayback = "Playback";
const char* const AudioSession::kCategoryPlayAndRecord = "PlayAndRecord";

AudioSession* AudioSession::getInstance()
{
    static AudioSession session;
    return &session;
}

bool AudioSession::setCategory(const std::string& category)
{
    // The category is stored even when the preset answer is false, unlike setActive, which keeps
    // the old state on refusal.
    _category = category;
    return _categoryResult;
}

bool AudioSession::setActive(bool active)
{
    ++_activationAttempts;
    if (!_activeResult)
        return false;
    _active = active;
    return true;
}

void AudioSession::wait(double seconds)
{
    if (_wait)
        _wait(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void AudioSession::interrupt(bool began)
{
    if (_delegate) {
        if (began)
            _delegate->beginInterruption();
        else
            _delegate->endInterruption();
    }
    NotificationHub::getInstance()->post(kSessionInterruptionNotification,
                                         began ? kInterruptionBegan : kInterruptionEnded);
}

void AudioSession::reset()
{
    // The assignment below resets all members, so the delegate is saved first and put back
    // afterwards.
    AudioSessionDelegate* delegate = _delegate;
    *this = AudioSession();
    _delegate = delegate;
}

} // namespace KiteAudio
