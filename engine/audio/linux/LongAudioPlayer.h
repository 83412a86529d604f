#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kite {
class Scheduler;
}

namespace KiteAudio {

class AudioDecoder;
class LongAudioPlayer;

// What a long-audio player tells its delegate, always on the main thread.
class LongAudioPlayerDelegate
{
public:
    virtual ~LongAudioPlayerDelegate() = default;
    // The file played to its end (all loops done); the player has stopped and rewound.
    virtual void audioPlayerDidFinishPlaying(LongAudioPlayer* player, bool successfully) = 0;
    // The audio session was interrupted (the player paused itself) or the interruption ended.
    virtual void audioPlayerBeginInterruption(LongAudioPlayer*) {}
    virtual void audioPlayerEndInterruption(LongAudioPlayer*) {}
};

// Plays one long sound file (music) by streaming it through a source of the shared OpenAL
// context: a few short buffers stay queued, and a thread of the player's own refills them as they
// play out. Its operations belong to the main thread.
class LongAudioPlayer
{
public:
    static constexpr int kQueueBuffers = 3;
    static constexpr double kBufferSeconds = 0.1;
    static constexpr int kRefillWaitMilliseconds = 75;

    // Null, with the reason in error, when the file cannot be decoded or there is no sound device.
    static std::unique_ptr<LongAudioPlayer> createWithContentsOfFile(const std::string& path, std::string* error);
    ~LongAudioPlayer();
    LongAudioPlayer(const LongAudioPlayer&) = delete;
    LongAudioPlayer& operator=(const LongAudioPlayer&) = delete;

    // Queues the first buffers so that play starts at once.
    bool prepareToPlay();
    // Plays from the current time, or resumes after pause.
    bool play();
    void pause();
    // Stops and releases the queue; the current time stays where it was.
    void stop();
    bool isPlaying() const;

    double currentTime() const;
    // Clamped to [0, duration]; a playing player goes on from there.
    void setCurrentTime(double seconds);
    double duration() const { return _duration; }
    float volume() const { return _volume; }
    void setVolume(float volume);
    // 0 plays once, n plays n + 1 times, any negative count loops until stopped.
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops);
    void setDelegate(LongAudioPlayerDelegate* delegate) { _delegate = delegate; }
    LongAudioPlayerDelegate* delegate() const { return _delegate; }

    const std::string& path() const { return _path; }
    int sampleRate() const { return _rate; }
    int channels() const { return _channels; }
    ALuint source() const { return _source; }
    // Audio queued on the source when the refill thread last woke, in milliseconds (-1 before any).
    double lastWakeHeadroomMs() const { return _lastWakeHeadroomMs.load(); }

private:
    enum class State
    {
        Stopped,
        Playing,
        Paused
    };
    struct Queued
    {
        int64_t startFrame;
        int64_t frames;
    };

    LongAudioPlayer();
    bool startStreaming(bool playNow);
    void stopStreaming();
    // Decodes the next block into _block; handles the loops. The frames decoded (0 at the end).
    int64_t decodeBlock(int64_t* startFrame);
    bool queueBlock();
    void refillLoop(unsigned long generation);
    void finished(unsigned long generation);
    void onInterruption(long value);

    std::string _path;
    std::unique_ptr<AudioDecoder> _decoder;
    int _rate = 0;
    int _channels = 0;
    ALenum _format = 0;
    int64_t _framesPerBuffer = 0;
    double _duration = 0.0;
    ALuint _source = 0;
    ALuint _buffers[kQueueBuffers] = {};
    bool _haveContext = false;
    bool _prepared = false;

    State _state = State::Stopped;
    double _position = 0.0;
    float _volume = 1.0f;
    int _numberOfLoops = 0;
    LongAudioPlayerDelegate* _delegate = nullptr;

    // Shared with the refill thread.
    mutable std::mutex _lock;
    std::condition_variable _wake;
    std::deque<Queued> _queue;
    int64_t _nextFrame = 0;
    int _loopsLeft = 0;
    bool _drained = false;
    bool _userPaused = false;
    std::atomic<bool> _exit{false};
    std::atomic<bool> _finished{false};
    std::atomic<double> _lastWakeHeadroomMs{-1.0};
    std::unique_ptr<int16_t[]> _block;
    std::thread _thread;
    unsigned long _generation = 0;

    kite::Scheduler* _scheduler = nullptr;
    std::shared_ptr<int> _alive;
};

} // namespace KiteAudio
