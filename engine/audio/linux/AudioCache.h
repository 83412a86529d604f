#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kite {
class Scheduler;
namespace experimental {

// The decoded PCM of one sound file, shared by every instance that plays it. A file of at most
// 1 MiB of PCM is decoded whole into one OpenAL buffer; a larger one is streamed, and only its
// first three 0.1 s buffers are decoded here. Decoding runs on a pool thread (readDataTask); its
// end is announced on the main thread, where the waiting callbacks then run. The cache is
// destroyed on the main thread, never under a running decode.
class AudioCache
{
public:
    static constexpr uint32_t kWholeFileLimit = 0x100000;
    static constexpr int kQueueBufferCount = 3;
    static constexpr float kQueueBufferTime = 0.1f;

    // The scheduler takes the end-of-decode announcement to the main thread.
    AudioCache(const std::string& fullPath, Scheduler* scheduler);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // What the thread pool runs: the decode, unless the cache went before it started.
    std::function<void()> makeReadTask();
    void readDataTask();

    // Runs the callback now when the decode has been announced, else when it is.
    void addCallbacks(const std::function<void()>& callback);
    void invokingCallbacks();

    bool isReady() const { return _ready.load(); }
    bool isStreaming() const { return _queBufferFrames > 0; }
    // The decode ended and was announced (whether or not it succeeded).
    bool isFinished() const { return _finished; }

    // Fields the player and the engine read once the cache is ready.
    int64_t _pcmDataSize = 0;
    ALenum _alBufferFormat = 0;
    int _sampleRate = 0;
    float _duration = 0.0f;
    int _bytesPerFrame = 0;
    int _channels = 0;
    ALuint _alBufferId = 0;
    std::vector<char> _pcmData;
    std::atomic<int64_t> _bytesOfRead{0};
    std::vector<char> _queBuffers[kQueueBufferCount];
    int _queBufferSize[kQueueBufferCount] = {};
    uint32_t _queBufferFrames = 0;
    uint32_t _queBufferBytes = 0;
    std::string _fileFullPath;

private:
    // Whether the decode started, ended, or will never run; shared with the pool's task.
    struct ReadState
    {
        std::mutex lock;
        std::condition_variable ended;
        bool running = false;
        bool finished = false;
        bool cancelled = false;
        std::atomic<bool> exitRead{false};
    };

    void announce();

    std::atomic<bool> _ready{false};
    bool _finished = false;
    std::mutex _callbackMutex;
    std::vector<std::function<void()>> _callbacks;
    std::shared_ptr<ReadState> _readState;
    std::shared_ptr<int> _alive;
    Scheduler* _scheduler;
};

} // namespace experimental
} // namespace kite
