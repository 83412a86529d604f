#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kite {
namespace experimental {

class AudioCache;

// One playing instance of the audio engine: a cache bound to a source lent by the engine. A
// streamed file gets a refill thread of the instance's own that keeps three 0.1 s buffers queued.
// Made and destroyed on the main thread; the cache outlives it.
class AudioPlayer
{
public:
    static constexpr int kStreamBuffers = 3;
    static constexpr int kRefillWaitMilliseconds = 75;

    AudioPlayer();
    // Stops the refill thread, detaches the source's buffers and deletes the stream buffers.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the source on the cache's data; false when the cache is not ready or OpenAL refuses.
    bool play2d(AudioCache* cache);
    // False once the refill thread has ended.
    bool setLoop(bool loop);
    // Accepts 0 <= seconds < duration while the refill thread runs; the next refilled buffer
    // starts there.
    bool setTime(float seconds);

    // Audio queued on the source when the refill thread last woke, in milliseconds (-1 before any).
    double lastWakeHeadroomMs() const { return _lastWakeHeadroomMs.load(); }

    AudioCache* _audioCache = nullptr;
    float _volume = 1.0f;
    std::atomic<bool> _loop{false};
    std::function<void(int, const std::string&)> _finishCallback;
    bool _ready = false;
    ALuint _alSource = 0;
    std::atomic<float> _currentTime{0.0f};
    bool _streamingSource = false;

private:
    void rotateBufferThread(int offsetFrame);

    ALuint _bufferIds[kStreamBuffers] = {};
    std::thread _rotateBufferThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _exitThread{false};
    std::atomic<bool> _threadEnded{true};
    std::atomic<bool> _timeDirty{false};
    std::atomic<double> _lastWakeHeadroomMs{-1.0};
};

} // namespace experimental
} // namespace kite
