/*
 * Plays one cache on one OpenAL source, either by attaching its single decoded buffer or by
 * streaming through a small queue of buffers. For a stream, play2d queues the blocks the cache
 * already holds and starts rotateBufferThread, which reads on with its own decoder. setLoop and
 * setTime only leave requests in shared atomics for that thread. The source, volume and loop flag
 * have to be set before play2d.
 */
#include "audio/linux/AudioPlayer.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "audio/linux/AudioCache.h"
#include "audio/linux/AudioDecoder.h"

namespace kite {
namespace experimental {

namespace {

const char kPlaySignature[] = "bool kite::experimental::AudioPlayer::play2d(kite::experimental::AudioCache *)";
const char kRotateSignature[] = "void kite::experimental::AudioPlayer::rotateBufferThread(int)";

} // namespace

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    _exitThread = true;
    if (_rotateBufferThread.joinable()) {
        {
            // Taking the mutex after setting the flag means the thread is either already waiting
            // or will still see the flag. Without it the notification could be missed and the join
            // would last until the wait times out.
            std::lock_guard<std::mutex> guard(_sleepMutex);
        }
        _sleepCondition.notify_all();
        _rotateBufferThread.join();
    }
    // Buffers still queued on the source cannot be deleted, and the source goes to another player.
    if (_ready && _alSource) {
        alSourceStop(_alSource);
        alSourcei(_alSource, AL_BUFFER, 0);
    }
    // Only stream buffers are the player's own; a fully decoded buffer comes from the cache and is
    // left alone. Id 0 means none were made.
    if (_streamingSource && _bufferIds[0])
        alDeleteBuffers(kStreamBuffers, _bufferIds);
    alGetError();
}

bool AudioPlayer::play2d(AudioCache* cache)
{
    if (!cache || !cache->isReady())
        return false;
    _audioCache = cache;
    alSourcei(_alSource, AL_BUFFER, 0);
    alSourcef(_alSource, AL_PITCH, 1.0f);
    alSourcef(_alSource, AL_GAIN, _volume);

    if (cache->isStreaming()) {
        _streamingSource = true;
        alGetError();
        alGenBuffers(kStreamBuffers, _bufferIds);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            // Zeroed ids tell the destructor that there is nothing to delete.
            for (ALuint& id : _bufferIds)
                id = 0;
            std::printf("%s:alGenBuffers error code:%x", kPlaySignature, error);
            return false;
        }
        // A looping source would just replay its queue. The refill thread loops instead by going
        // back to frame 0.
        alSourcei(_alSource, AL_LOOPING, AL_FALSE);
        for (int i = 0; i < kStreamBuffers; ++i) {
            alBufferData(_bufferIds[i], cache->_alBufferFormat, cache->_queBuffers[i].data(), cache->_queBufferSize[i],
                         cache->_sampleRate);
        }
        alSourceQueueBuffers(_alSource, kStreamBuffers, _bufferIds);
    } else {
        alSourcei(_alSource, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
        alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(cache->_alBufferId));
    }

    alSourcePlay(_alSource);
    // Set before the error check, so the destructor stops and empties the source even when
    // starting it failed.
    _ready = true;
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        std::printf("%s:alSourcePlay error code:%x\n", kPlaySignature, error);
        return false;
    }
    if (_streamingSource) {
        // The first frame after the three buffers the cache decoded.
        _threadEnded = false;
        // With three buffers of 4410 frames, reading goes on at frame 13230. _threadEnded is
        // cleared before the thread starts, as the thread may set it again at once.
        _rotateBufferThread = std::thread(&AudioPlayer::rotateBufferThread, this,
                                          static_cast<int>(kStreamBuffers * cache->_queBufferFrames));
    }
    return true;
}

// Refused once the refill thread has ended, because nothing would read the flag any more.
bool AudioPlayer::setLoop(bool loop)
{
    if (_threadEnded.load())
        return false;
    _loop = loop;
    return true;
}

bool AudioPlayer::setTime(float seconds)
{
    if (_threadEnded.load() || !_audioCache || seconds < 0.0f || seconds >= _audioCache->_duration)
        return false;
    // The time is written before the flag, so a thread that sees the flag also sees the new time.
    // The jump is heard only after the buffers already queued.
    _currentTime = seconds;
    _timeDirty = true;
    return true;
}

// An exception must not end the process from the refill thread: the sound stops instead.
void AudioPlayer::rotateBufferThread(int offsetFrame)
try {
    // Wakes at intervals and, for each buffer the source has played, reads one block and puts it
    // back at the end of the queue.
    AudioCache* cache = _audioCache;
    KiteAudio::AudioDecoder decoder;
    if (!decoder.open(cache->_fileFullPath)) {
        std::printf("%s: cannot decode %s\n", kRotateSignature, cache->_fileFullPath.c_str());
        _threadEnded = true;
        return;
    }
    const int bytesPerFrame = cache->_bytesPerFrame;
    const uint32_t frames = cache->_queBufferFrames;
    std::vector<int16_t> block(static_cast<size_t>(frames) * static_cast<size_t>(cache->_channels));
    decoder.seek(offsetFrame);

    while (!_exitThread.load()) {
        ALint state = AL_STOPPED;
        alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
        // A paused source is not refilled, but the thread keeps checking and carries on after a
        // resume.
        if (state == AL_PLAYING) {
            ALint queued = 0, processed = 0, offset = 0;
            alGetSourcei(_alSource, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
            alGetSourcei(_alSource, AL_SAMPLE_OFFSET, &offset);
            // Buffers are refilled whole, so every queued buffer not yet processed holds `frames`.
            _lastWakeHeadroomMs = 1000.0 *
                                  static_cast<double>((queued - processed) * static_cast<ALint>(frames) - offset) /
                                  cache->_sampleRate;
            while (processed-- > 0) {
                // Reads and clears the request in one step, so a setTime arriving later is served
                // with the next buffer. A target of 2.5 s at 44100 Hz is frame 110250.
                if (_timeDirty.exchange(false)) {
                    decoder.seek(static_cast<int64_t>(_currentTime.load() * cache->_sampleRate));
                } else {
                    // Otherwise the position moves on by one buffer length; past the end it
                    // becomes 0 when looping and the duration when not.
                    float time = _currentTime.load() + AudioCache::kQueueBufferTime;
                    if (time > cache->_duration)
                        time = _loop.load() ? 0.0f : cache->_duration;
                    _currentTime = time;
                }
                // Read before the buffer is unqueued, so at the end of the file the queue is left
                // as it is.
                int64_t got = decoder.read(block.data(), frames);
                if (got <= 0) {
                    if (!_loop.load()) {
                        // The buffers already queued play out; the source then stops by itself.
                        _exitThread = true;
                        break;
                    }
                    decoder.seek(0);
                    _currentTime = 0.0f;
                    got = decoder.read(block.data(), frames);
                    // A second empty read right after the rewind ends the thread, as the file has
                    // nothing to loop.
                    if (got <= 0) {
                        _exitThread = true;
                        break;
                    }
                }
                ALuint buffer = 0;
                alSourceUnqueueBuffers(_alSource, 1, &buffer);
                // Sized by the frames really read, so a short last block leaves out old samples:
                // 1000 frames of 4 bytes give 4000 bytes.
                alBufferData(buffer, cache->_alBufferFormat, block.data(), static_cast<ALsizei>(got * bytesPerFrame),
                             cache->_sampleRate);
                alSourceQueueBuffers(_alSource, 1, &buffer);
                alGetError();
            }
        }
        // The breaks above leave only the inner loop; this one ends the thread without another
        // wait.
        if (_exitThread.load())
            break;
        std::unique_lock<std::mutex> lock(_sleepMutex);
        _sleepCondition.wait_for(lock, std::chrono::milliseconds(kRefillWaitMilliseconds),
                                 [this] { return _exitThread.load(); });
    }
    _threadEnded = true;
} catch (const std::exception& error) {
    std::printf("%s: %s\n", kRotateSignature, error.what());
    _threadEnded = true;
}

} // namespace experimental
} // namespace kite
