#pragma once

namespace kite {
namespace experimental {

// Switches the audio engine's OpenAL context off while the audio session is interrupted and
// back on (after reactivating the session) when the interruption ends. Main thread.
class AudioEngineSessionHandler
{
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    // kInterruptionBegan or kInterruptionEnded.
    void handleInterruption(long type);
};

} // namespace experimental
} // namespace kite
