/*
 * Turns interruption notices from the notification hub into handleInterruption calls, which clear
 * or restore the current OpenAL context.
 */
#include "audio/linux/AudioEngineSessionHandler.h"

#include <cstdio>
#include <string>

#include <AL/alc.h>

#include "audio/linux/AudioSession.h"
#include "audio/linux/NotificationHub.h"
#include "audio/linux/OpenALContext.h"

namespace kite {
namespace experimental {

AudioEngineSessionHandler::AudioEngineSessionHandler()
{
    KiteAudio::NotificationHub::getInstance()->addObserver(
        KiteAudio::kSessionInterruptionNotification, this,
        [this](const std::string&, long value) { handleInterruption(value); });
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    // The registered lambda holds `this`, so it has to be removed before the object is gone.
    KiteAudio::NotificationHub::getInstance()->removeObserver(this);
}

void AudioEngineSessionHandler::handleInterruption(long type)
{
    if (type == KiteAudio::kInterruptionBegan) {
        alcMakeContextCurrent(nullptr);
    } else if (type == KiteAudio::kInterruptionEnded) {
        if (!KiteAudio::AudioSession::getInstance()->setActive(true))
            std::fprintf(stderr, "Error setting audio session active! %d\n", 0);
        // The context is restored even when reactivation failed. Values other than the two handled
        // here change nothing.
        alcMakeContextCurrent(KiteAudio::OpenALContext::context());
    }
}

} // namespace experimental
} // namespace kite
