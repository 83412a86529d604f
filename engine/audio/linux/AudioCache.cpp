/*
 * Decodes one sound file on a pool thread and reports the end on the engine thread. The task from
 * makeReadTask() runs readDataTask(), which fills either one OpenAL buffer with the whole sound or
 * a few queue buffers with its start, and then announce() posts invokingCallbacks(). The shared
 * ReadState lets the destructor cancel a task that has not begun or wait for one that has, while
 * the _alive token voids an announcement that arrives too late.
 */
#include "audio/linux/AudioCache.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "audio/linux/AudioDecoder.h"
#include "base/Scheduler.h"

namespace kite {
namespace experimental {

namespace {

const char kReadSignature[] = "void kite::experimental::AudioCache::readDataTask()";

} // namespace

AudioCache::AudioCache(const std::string& fullPath, Scheduler* scheduler)
    : _fileFullPath(fullPath), _readState(std::make_shared<ReadState>()), _alive(std::make_shared<int>(0)),
      _scheduler(scheduler)
{
}

AudioCache::~AudioCache()
{
    {
        std::unique_lock<std::mutex> lock(_readState->lock);
        _readState->exitRead = true;
        // A task that has not begun is not waited for: it sees the flag and returns without
        // touching the cache.
        if (!_readState->running && !_readState->finished)
            _readState->cancelled = true; // the pool will find the task cancelled
        else
            _readState->ended.wait(lock, [this] { return _readState->finished; });
    }
    // After the decode, which reads it to post its announcement: one still on its way finds nothing.
    _alive.reset();
    if (_alBufferId) {
        alDeleteBuffers(1, &_alBufferId);
        alGetError();
    }
}

std::function<void()> AudioCache::makeReadTask()
{
    // The task holds its own share of the state, because it may run after the cache is gone; it
    // uses the cache itself only once it has found cancelled unset.
    std::shared_ptr<ReadState> state = _readState;
    return [this, state]() {
        {
            std::lock_guard<std::mutex> guard(state->lock);
            if (state->cancelled)
                return;
            state->running = true;
        }
        // An exception must not end the process from a decoder thread: the one load fails.
        try {
            readDataTask();
        } catch (const std::exception& error) {
            std::printf("%s: %s: %s\n", kReadSignature, _fileFullPath.c_str(), error.what());
            announce();
        }
        std::lock_guard<std::mutex> guard(state->lock);
        state->running = false;
        state->finished = true;
        // This must stay the last step: once finished is set and the lock released, the destructor
        // may go on and the cache may vanish.
        state->ended.notify_all();
    };
}

void AudioCache::readDataTask()
{
    const std::atomic<bool>& exitRead = _readState->exitRead;
    KiteAudio::AudioDecoder decoder;
    bool ok = false;
    // The loop runs once; each break leads to the common ending below, so a failure is announced
    // too.
    do {
        if (!decoder.open(_fileFullPath)) {
            std::printf("%s: cannot decode %s\n", kReadSignature, _fileFullPath.c_str());
            break;
        }
        if (decoder.channels() > 2) {
            std::printf("%s: Unsupported Format, channel count is greater than stereo\n", kReadSignature);
            break;
        }
        _channels = decoder.channels();
        _sampleRate = decoder.sampleRate();
        _bytesPerFrame = 2 * _channels;
        _alBufferFormat = _channels < 2 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        const int64_t headerFrames = decoder.frames();
        _pcmDataSize = headerFrames * _bytesPerFrame;
        _duration = static_cast<float>(headerFrames) / static_cast<float>(_sampleRate);

        // The limit is 1,048,576 bytes: at 44100 Hz in 16-bit stereo, 4 bytes a frame, that is
        // 262,144 frames or about 5.9 seconds.
        if (_pcmDataSize > static_cast<int64_t>(kWholeFileLimit)) {
            // 44100 Hz gives 4410 frames, 17,640 bytes in stereo. A rate below 10 Hz would round
            // down to 0, which isStreaming() takes for a whole-file cache, hence the minimum of 1.
            _queBufferFrames = static_cast<uint32_t>(_sampleRate * kQueueBufferTime);
            if (_queBufferFrames == 0)
                _queBufferFrames = 1;
            _queBufferBytes = _queBufferFrames * static_cast<uint32_t>(_bytesPerFrame);
            for (int i = 0; i < kQueueBufferCount; ++i) {
                _queBuffers[i].assign(_queBufferBytes, 0);
                const int64_t got = decoder.read(reinterpret_cast<int16_t*>(_queBuffers[i].data()), _queBufferFrames);
                // The bytes really read; after a short read the rest of the buffer stays zero.
                _queBufferSize[i] = static_cast<int>(got * _bytesPerFrame);
            }
            if (_queBufferSize[0] == 0) {
                std::printf("%s: no sound in %s\n", kReadSignature, _fileFullPath.c_str());
                break;
            }
            ok = true;
            break;
        }

        // Whole file: the header's size is only a ceiling; what the reads return is the sound.
        _pcmData.assign(static_cast<size_t>(_pcmDataSize), 0);
        // About 0.3 seconds, 13,230 frames at 44100 Hz, so that exitRead is checked between reads.
        // The minimum of 1 keeps a tiny rate from asking for zero frames, which would look like
        // the end.
        const int64_t chunkFrames =
            std::max<int64_t>(1, static_cast<int64_t>(_sampleRate * kQueueBufferTime * kQueueBufferCount));
        int64_t frames = 0;
        while (frames < headerFrames && !exitRead.load()) {
            const int64_t want = std::min(chunkFrames, headerFrames - frames);
            const int64_t got =
                decoder.read(reinterpret_cast<int16_t*>(_pcmData.data() + frames * _bytesPerFrame), want);
            if (got <= 0)
                break;
            frames += got;
            _bytesOfRead = frames * _bytesPerFrame;
        }
        if (exitRead.load())
            break;
        if (frames == 0) {
            std::printf("%s: no sound in %s\n", kReadSignature, _fileFullPath.c_str());
            break;
        }
        // If the header promises 1000 stereo frames and 900 arrive, the size drops from 4000 to
        // 3600 bytes and the duration shrinks with it.
        _pcmDataSize = frames * _bytesPerFrame;
        _pcmData.resize(static_cast<size_t>(_pcmDataSize));
        _duration = static_cast<float>(frames) / static_cast<float>(_sampleRate);
        // OpenAL keeps an error until it is read; an older one left here would be blamed on
        // alGenBuffers.
        alGetError();
        alGenBuffers(1, &_alBufferId);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            _alBufferId = 0;
            std::printf("%s: attaching audio to buffer fail: %x\n", kReadSignature, error);
            break;
        }
        alBufferData(_alBufferId, _alBufferFormat, _pcmData.data(), static_cast<ALsizei>(_pcmDataSize), _sampleRate);
        error = alGetError();
        if (error != AL_NO_ERROR) {
            // The buffer id is kept, so the destructor still deletes it.
            std::printf("%s: attaching audio to buffer fail: %x\n", kReadSignature, error);
            break;
        }
        _bytesOfRead = _pcmDataSize;
        ok = true;
    } while (false);

    // Set before the announcement, so the callbacks already see isReady() true; after a failure
    // they run as well and find it false.
    if (ok)
        _ready = true;
    announce();
}

void AudioCache::announce()
{
    // Without a scheduler nothing is posted from here, and added callbacks stay queued until
    // invokingCallbacks() is called.
    if (!_scheduler)
        return;
    std::weak_ptr<int> alive = _alive;
    _scheduler->performFunctionInEngineThread([this, alive]() {
        if (alive.lock())
            invokingCallbacks();
    });
}

void AudioCache::addCallbacks(const std::function<void()>& callback)
{
    std::unique_lock<std::mutex> lock(_callbackMutex);
    if (_finished) {
        // Released first, because the callback may call addCallbacks() again and the mutex is not
        // recursive.
        lock.unlock();
        callback();
        return;
    }
    _callbacks.push_back(callback);
}

void AudioCache::invokingCallbacks()
{
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> guard(_callbackMutex);
        // Set under the same lock as the swap, so a callback added at this moment either lands in
        // the list or runs at once, and none is lost.
        _finished = true;
        due.swap(_callbacks);
    }
    // Only the local list is used from here on, so the callbacks run without the lock, in the
    // order they were added.
    for (const auto& callback : due)
        callback();
}

} // namespace experimental
} // namespace kite
