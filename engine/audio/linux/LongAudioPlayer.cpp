/*
 * Streams a decoded file through one OpenAL source. startStreaming fills up to three buffers
 * through decodeBlock; refillLoop, on its own thread, then unqueues the played ones, decodes the
 * next blocks into them and queues them again. _queue mirrors the source's queue under _lock,
 * which lets currentTime turn the source's offset into a file position. The decoder and _block
 * have no lock: the main thread uses them only while no refill thread runs, so stopStreaming must
 * join it first. The end is posted to the engine thread, where finished() tears down and calls the
 * delegate.
 */
#include "audio/linux/LongAudioPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>

#include "audio/linux/AudioDecoder.h"
#include "audio/linux/KAOpenALSupport.h"
#include "audio/linux/NotificationHub.h"
#include "audio/linux/OpenALContext.h"
#include "base/Scheduler.h"
#include "runtime/Director.h"

namespace KiteAudio {

LongAudioPlayer::LongAudioPlayer() : _decoder(new AudioDecoder()), _alive(std::make_shared<int>(0)) {}

std::unique_ptr<LongAudioPlayer> LongAudioPlayer::createWithContentsOfFile(const std::string& path, std::string* error)
{
    // Returning through here destroys the half-built player, whose destructor frees what the
    // members set so far say it holds.
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return std::unique_ptr<LongAudioPlayer>();
    };
    std::unique_ptr<LongAudioPlayer> player(new (std::nothrow) LongAudioPlayer());
    if (!player)
        return fail("out of memory");
    player->_path = path;
    if (!player->_decoder->open(path))
        return fail("the file cannot be decoded: " + path);
    if (!KAStereoAtMost(*player->_decoder, path))
        return fail("more than two channels: " + path);
    const int channels = player->_decoder->channels();
    if (!OpenALContext::acquire())
        return fail("no sound device");
    player->_haveContext = true;
    player->_channels = channels;
    player->_rate = player->_decoder->sampleRate();
    player->_format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // One block is 0.1 s: 4410 frames at 44100 Hz, so three buffers hold 300 ms against the refill
    // thread's wait of 75 ms. The max keeps a very low rate from giving an empty block.
    player->_framesPerBuffer = std::max<int64_t>(1, static_cast<int64_t>(player->_rate * kBufferSeconds));
    player->_duration = static_cast<double>(player->_decoder->frames()) / player->_rate;
    player->_block.reset(new (std::nothrow) int16_t[static_cast<size_t>(player->_framesPerBuffer) * channels]);
    if (!player->_block)
        return fail("out of memory");
    alGetError();
    alGenSources(1, &player->_source);
    if (alGetError() != AL_NO_ERROR) {
        player->_source = 0;
        return fail("no OpenAL source");
    }
    alGenBuffers(kQueueBuffers, player->_buffers);
    if (alGetError() != AL_NO_ERROR) {
        for (ALuint& buffer : player->_buffers)
            buffer = 0;
        return fail("no OpenAL buffers");
    }
    alSourcef(player->_source, AL_GAIN, player->_volume);
    player->_scheduler = kite::Director::getInstance()->getScheduler();
    player->_scheduler->retain();
    LongAudioPlayer* raw = player.get();
    NotificationHub::getInstance()->addObserver(kSessionInterruptionNotification, raw,
                                                [raw](const std::string&, long value) { raw->onInterruption(value); });
    return player;
}

LongAudioPlayer::~LongAudioPlayer()
{
    // The order matters: the observer goes first, then posted finish callbacks go dead with
    // _alive, then the refill thread is joined before the source and buffers it uses are deleted.
    // The context is released after the OpenAL objects that live in it.
    NotificationHub::getInstance()->removeObserver(this);
    _alive.reset();
    stopStreaming();
    if (_source) {
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_buffers[0])
        alDeleteBuffers(kQueueBuffers, _buffers);
    alGetError();
    if (_haveContext)
        OpenALContext::release();
    if (_scheduler)
        _scheduler->release();
}

bool LongAudioPlayer::prepareToPlay()
{
    if (_state != State::Stopped || _prepared)
        return true;
    return startStreaming(false);
}

bool LongAudioPlayer::play()
{
    switch (_state) {
    case State::Playing:
        return true;
    case State::Paused: {
        // The refill thread has kept running through the pause, so none is started. Flag and
        // source change under the lock because that thread tests the two together under it.
        std::lock_guard<std::mutex> guard(_lock);
        _userPaused = false;
        alSourcePlay(_source);
        _state = State::Playing;
        return alGetError() == AL_NO_ERROR;
    }
    case State::Stopped:
        break;
    }
    if (_prepared) {
        // Queued by prepareToPlay: start the source and its refill thread.
        _prepared = false;
        ++_generation;
        _exit = false;
        alSourcePlay(_source);
        _thread = std::thread(&LongAudioPlayer::refillLoop, this, _generation);
        _state = State::Playing;
        return true;
    }
    return startStreaming(true);
}

void LongAudioPlayer::pause()
{
    if (_state != State::Playing)
        return;
    // The flag tells refillLoop that a stopped source is not to be finished or restarted: pausing
    // has no effect on a source that has just run out, so its state alone would mislead.
    std::lock_guard<std::mutex> guard(_lock);
    _userPaused = true;
    alSourcePause(_source);
    alGetError();
    _state = State::Paused;
}

void LongAudioPlayer::stop()
{
    if (_state == State::Stopped && !_prepared)
        return;
    // Read before stopStreaming empties _queue, as currentTime needs the head block to work out
    // the position.
    _position = currentTime();
    stopStreaming();
    _state = State::Stopped;
}

bool LongAudioPlayer::isPlaying() const
{
    // _finished turns true on the refill thread a little before finished() changes _state on the
    // engine thread; this covers the gap.
    return _state == State::Playing && !_finished.load();
}

double LongAudioPlayer::currentTime() const
{
    if (_state == State::Stopped && !_prepared)
        return _position;
    std::lock_guard<std::mutex> guard(_lock);
    if (_queue.empty())
        return _drained ? _duration : _position;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    // The offset counts from the start of the first queued buffer. A head block at frame 44100 and
    // an offset of 2205 give 46305 / 44100 = 1.05 s; the min keeps the result within the head
    // block.
    const int64_t frame = _queue.front().startFrame + std::min<int64_t>(offset, _queue.front().frames);
    return static_cast<double>(frame) / _rate;
}

void LongAudioPlayer::setCurrentTime(double seconds)
{
    seconds = std::max(0.0, std::min(seconds, _duration));
    if (_state == State::Stopped && !_prepared) {
        _position = seconds;
        return;
    }
    const State state = _state;
    stopStreaming();
    _position = seconds;
    startStreaming(state == State::Playing);
    // startStreaming(false) has queued blocks without playing and left the player prepared. This
    // turns that into a pause with a refill thread already running, because play() from Paused
    // starts none.
    if (state == State::Paused) {
        _prepared = false;
        _state = State::Paused;
        std::lock_guard<std::mutex> guard(_lock);
        _userPaused = true;
        ++_generation;
        _exit = false;
        _thread = std::thread(&LongAudioPlayer::refillLoop, this, _generation);
    }
}

void LongAudioPlayer::setVolume(float volume)
{
    _volume = volume;
    if (_source) {
        alSourcef(_source, AL_GAIN, volume);
        alGetError();
    }
}

void LongAudioPlayer::setNumberOfLoops(int loops)
{
    _numberOfLoops = loops;
    // A change while streaming counts from the next end of file; loops already played are not
    // deducted.
    std::lock_guard<std::mutex> guard(_lock);
    _loopsLeft = loops;
}

// Seeks to the position, queues the first buffers and, when asked, plays them and starts the
// refill thread. Without playNow the player stays prepared.
bool LongAudioPlayer::startStreaming(bool playNow)
{
    const int64_t startFrame = static_cast<int64_t>(_position * _rate);
    {
        std::lock_guard<std::mutex> guard(_lock);
        _queue.clear();
        _drained = false;
        _userPaused = false;
        _loopsLeft = _numberOfLoops;
        _nextFrame = startFrame;
    }
    _finished = false;
    // A failed seek counts as the end, so decodeBlock returns 0 and nothing is queued.
    if (!_decoder->seek(startFrame)) {
        std::lock_guard<std::mutex> guard(_lock);
        _drained = true;
    }
    for (ALuint buffer : _buffers) {
        int64_t blockStart = 0;
        // Called with _lock free, since decodeBlock takes it and the mutex is not recursive. A
        // short file may leave some buffers unqueued.
        const int64_t frames = decodeBlock(&blockStart);
        if (frames <= 0)
            break;
        // Samples are 16 bits: 4410 stereo frames take 4410 * 2 * 2 = 17640 bytes. alBufferData
        // copies them, so _block can be reused at once.
        alBufferData(buffer, _format, _block.get(), static_cast<ALsizei>(frames * 2 * _channels), _rate);
        alSourceQueueBuffers(_source, 1, &buffer);
        std::lock_guard<std::mutex> guard(_lock);
        _queue.push_back(Queued{blockStart, frames});
    }
    alGetError();
    if (!playNow) {
        _prepared = true;
        return true;
    }
    _prepared = false;
    // A new number for each run lets finished() drop an end message posted by an earlier one.
    ++_generation;
    _exit = false;
    alSourcePlay(_source);
    const bool ok = alGetError() == AL_NO_ERROR;
    _thread = std::thread(&LongAudioPlayer::refillLoop, this, _generation);
    _state = State::Playing;
    return ok;
}

void LongAudioPlayer::stopStreaming()
{
    if (_thread.joinable()) {
        {
            // Set under the lock so that the refill thread cannot test _exit, miss the notify and
            // sleep out its wait.
            std::lock_guard<std::mutex> guard(_lock);
            _exit = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    _prepared = false;
    if (_source) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0); // unqueues every buffer of a stopped source
        alGetError();
    }
    std::lock_guard<std::mutex> guard(_lock);
    _queue.clear();
}

int64_t LongAudioPlayer::decodeBlock(int64_t* startFrame)
{
    int64_t frame;
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_drained)
            return 0;
        frame = _nextFrame;
    }
    int64_t got = _decoder->read(_block.get(), _framesPerBuffer);
    if (got <= 0) {
        std::lock_guard<std::mutex> guard(_lock);
        // A negative count is never lowered and loops for ever; 2 goes to 1, then 0, at successive
        // ends, which makes three plays.
        const bool again = _loopsLeft != 0;
        if (again && _loopsLeft > 0)
            --_loopsLeft;
        if (!again || !_decoder->seek(0)) {
            _drained = true;
            return 0;
        }
        frame = 0;
        got = _decoder->read(_block.get(), _framesPerBuffer);
        // Nothing even from frame 0: without giving up here, an endlessly looping player would
        // never drain.
        if (got <= 0) {
            _drained = true;
            return 0;
        }
    }
    std::lock_guard<std::mutex> guard(_lock);
    _nextFrame = frame + got;
    *startFrame = frame;
    return got;
}

// An exception must not end the process from the refill thread: the music stops refilling.
void LongAudioPlayer::refillLoop(unsigned long generation)
try {
    std::unique_lock<std::mutex> sleep(_lock, std::defer_lock);
    while (!_exit.load()) {
        ALint queued = 0, processed = 0, offset = 0;
        alGetSourcei(_source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        {
            std::lock_guard<std::mutex> guard(_lock);
            // What is still to play: the queued buffers not yet processed, less the head's part played.
            int64_t frames = 0;
            for (size_t i = static_cast<size_t>(std::max(processed, 0)); i < _queue.size(); ++i)
                frames += _queue[i].frames;
            if (processed < static_cast<ALint>(_queue.size()))
                frames -= std::min<int64_t>(offset, frames);
            _lastWakeHeadroomMs = 1000.0 * static_cast<double>(frames) / _rate;
        }
        for (ALint i = 0; i < processed && !_exit.load(); ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(_source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR)
                break;
            {
                std::lock_guard<std::mutex> guard(_lock);
                if (!_queue.empty())
                    _queue.pop_front();
            }
            int64_t blockStart = 0;
            const int64_t frames = decodeBlock(&blockStart);
            // At the end of the music the buffer stays out of the queue, and the loop goes on to
            // take back the other processed ones.
            if (frames <= 0)
                continue;
            alBufferData(buffer, _format, _block.get(), static_cast<ALsizei>(frames * 2 * _channels), _rate);
            alSourceQueueBuffers(_source, 1, &buffer);
            alGetError();
            std::lock_guard<std::mutex> guard(_lock);
            _queue.push_back(Queued{blockStart, frames});
        }
        {
            std::lock_guard<std::mutex> guard(_lock);
            ALint state = AL_STOPPED;
            alGetSourcei(_source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED && !_userPaused) {
                ALint left = 0;
                alGetSourcei(_source, AL_BUFFERS_QUEUED, &left);
                ALint done = 0;
                alGetSourcei(_source, AL_BUFFERS_PROCESSED, &done);
                if (_drained && left == done) {
                    _finished = true;
                    std::weak_ptr<int> alive = _alive;
                    // finished() joins this thread, so it cannot run here. If the weak token no
                    // longer locks, the player is gone and its pointer must not be used.
                    _scheduler->performFunctionInEngineThread([this, alive, generation]() {
                        if (alive.lock())
                            finished(generation);
                    });
                    return;
                }
                // Ran dry before the refill came: go on.
                if (left > done)
                    alSourcePlay(_source);
            }
            alGetError();
        }
        sleep.lock();
        _wake.wait_for(sleep, std::chrono::milliseconds(kRefillWaitMilliseconds), [this] { return _exit.load(); });
        sleep.unlock();
    }
} catch (const std::exception& error) {
    std::printf("LongAudioPlayer: %s: %s\n", _path.c_str(), error.what());
}

void LongAudioPlayer::finished(unsigned long generation)
{
    if (generation != _generation || _state == State::Stopped)
        return;
    stopStreaming();
    _state = State::Stopped;
    _position = 0.0;
    _finished = false;
    // Called last, so that the delegate finds a stopped, rewound player and can start it again
    // from the callback.
    if (_delegate)
        _delegate->audioPlayerDidFinishPlaying(this, true);
}

// Any value but kInterruptionBegan counts as the end, which does not resume the music; that is
// left to the delegate.
void LongAudioPlayer::onInterruption(long value)
{
    if (value == kInterruptionBegan) {
        pause();
        if (_delegate)
            _delegate->audioPlayerBeginInterruption(this);
    } else if (_delegate) {
        _delegate->audioPlayerEndInterruption(this);
    }
}

} // namespace KiteAudio
