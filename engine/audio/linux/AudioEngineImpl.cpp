/*
 * Plays sounds by tying three things together under one audio id: a reserved OpenAL source, an
 * AudioPlayer and the AudioCache of its file. play2d makes or reuses the cache, puts the player in
 * the map and hands the cache a callback; when the decode ends, _play2d starts the player or puts
 * the id on a removal list. update empties those lists and retires players whose source has
 * stopped. init must have returned true before anything is played. A player holds a raw pointer to
 * its cache, so players have to go before caches wherever both are dropped.
 */
#include "audio/linux/AudioEngineImpl.h"

#include <cstdio>

#include "audio/AudioEngine.h"
#include "audio/linux/AudioCache.h"
#include "audio/linux/AudioEngineSessionHandler.h"
#include "audio/linux/AudioEngineThreadPool.h"
#include "audio/linux/AudioPlayer.h"
#include "audio/linux/OpenALContext.h"
#include "base/Scheduler.h"
#include "base/Timer.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"

namespace kite {
namespace experimental {

namespace {

// Together with `this` it names the scheduled callback, so schedule and unschedule have to use the
// same key.
const char kUpdateKey[] = "AudioEngineImpl::update";

} // namespace

AudioEngineImpl::AudioEngineImpl() = default;

AudioEngineImpl::~AudioEngineImpl()
{
    // A false _lazyInitLoop means update is scheduled. _scheduler is still null when init failed
    // or was not called.
    if (_scheduler && !_lazyInitLoop)
        _scheduler->unschedule(kUpdateKey, this);
    // Players first: their refill threads read the caches.
    _audioPlayers.clear();
    // Each cache stops its decode and waits for it, or cancels one not yet started.
    _audioCaches.clear();
    // These raw pointers refer to caches destroyed just above, so they are discarded without being
    // followed.
    _toRemoveCaches.clear();
    _toRemoveAudioIDs.clear();
    if (_threadPool)
        _threadPool->destroy();
    _threadPool.reset();
    // Deleting sources needs a current context, so it comes before the context is released.
    if (_sourcesMade) {
        alDeleteSources(kMaxSources, _alSources);
        // OpenAL keeps an error until it is read. Reading it here stops it from being blamed on a
        // later call.
        alGetError();
    }
    if (_haveContext)
        KiteAudio::OpenALContext::release();
    _sessionHandler.reset();
    if (_scheduler)
        _scheduler->release();
}

// Each flag is set right after its step succeeds, so the destructor undoes just the steps that
// were done. On failure the caller still has to destroy the object to give the context back.
bool AudioEngineImpl::init()
{
    _sessionHandler.reset(new AudioEngineSessionHandler());
    if (!KiteAudio::OpenALContext::acquire())
        return false;
    _haveContext = true;
    // Drops any older error, so the check below reports on alGenSources alone.
    alGetError();
    alGenSources(kMaxSources, _alSources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        std::printf("%s:generating sources fail! error = %x\n", "bool kite::experimental::AudioEngineImpl::init()",
                    error);
        return false;
    }
    _sourcesMade = true;
    for (ALuint source : _alSources)
        _alSourceUsed[source] = false;
    _threadPool.reset(new AudioEngineThreadPool());
    _scheduler = Director::getInstance()->getScheduler();
    // Balanced by the release in the destructor; the scheduler is also handed to each new cache.
    _scheduler->retain();
    return true;
}

// Returns the id at once, before the file is decoded. The source is reserved from this moment,
// also during the decode, so with 32 sounds playing or waiting the next call gets
// INVALID_AUDIO_ID.
int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (!_haveContext)
        return AudioEngine::INVALID_AUDIO_ID;
    bool found = false;
    ALuint source = 0;
    for (ALuint candidate : _alSources) {
        if (!_alSourceUsed[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found)
        return AudioEngine::INVALID_AUDIO_ID;

    // Caches are keyed by the path as passed, not by the resolved one, so two spellings of one
    // file are decoded twice.
    AudioCache* cache = cacheFor(filePath);
    if (!cache) {
        std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        if (fullPath.empty())
            fullPath = filePath;
        auto made = std::make_unique<AudioCache>(fullPath, _scheduler);
        cache = made.get();
        _audioCaches.emplace(filePath, std::move(made));
        // Only a new cache gets a decode task; further plays of the same path share its result.
        _threadPool->addTask(cache->makeReadTask());
    }

    const int audioID = _currentAudioID;
    auto player = std::make_unique<AudioPlayer>();
    player->_alSource = source;
    player->_audioCache = cache; // also while it waits for the decode, so uncache finds it
    player->_loop = loop;
    player->_volume = volume;
    _audioPlayers.emplace(audioID, std::move(player));
    _alSourceUsed[source] = true;
    ++_currentAudioID;

    // Comes after the player is in the map, because _play2d looks it up by id and takes a missing
    // one for stopped. The callback carries the id and not a player pointer, so it does no harm
    // when the player has been erased meanwhile.
    cache->addCallbacks([this, cache, audioID]() { _play2d(cache, audioID); });

    // The first sound after an idle time schedules update again; updateBody unschedules it once no
    // players are left.
    if (_lazyInitLoop) {
        _lazyInitLoop = false;
        _scheduler->schedule([this](float dt) { update(dt); }, this, kUpdateInterval, SCHEDULER_REPEAT_FOREVER, 0.0f,
                             false, kUpdateKey);
    }
    return audioID;
}

// Runs when the cache has finished, well or badly. Failures are only written to the lists here and
// handled by updateBody, so no cache is destroyed inside a callback that was registered with it.
void AudioEngineImpl::_play2d(AudioCache* cache, int audioID)
{
    if (cache->isReady()) {
        AudioPlayer* player = findPlayer(audioID);
        if (!player)
            return; // stopped while the file was decoding
        if (player->play2d(cache)) {
            AudioEngine::setPlaying(audioID);
            return;
        }
        // The file decoded but the source would not start, so the player alone is given up and the
        // cache stays for later plays.
        std::lock_guard<std::mutex> guard(_threadMutex);
        _toRemoveAudioIDs.push_back(audioID);
        return;
    }
    std::lock_guard<std::mutex> guard(_threadMutex);
    // A failed decode drops the cache too, so a later play2d of the path makes a new one and tries
    // again.
    _toRemoveCaches.push_back(cache);
    _toRemoveAudioIDs.push_back(audioID);
}

// Null for an id that is unknown, stopped or finished. The pointer is good until the player is
// erased from the map.
AudioPlayer* AudioEngineImpl::findPlayer(int audioID)
{
    const auto it = _audioPlayers.find(audioID);
    return it == _audioPlayers.end() ? nullptr : it->second.get();
}

AudioPlayer* AudioEngineImpl::playerFor(int audioID)
{
    return findPlayer(audioID);
}

AudioCache* AudioEngineImpl::cacheFor(const std::string& filePath)
{
    const auto it = _audioCaches.find(filePath);
    return it == _audioCaches.end() ? nullptr : it->second.get();
}

int AudioEngineImpl::threadPoolSize() const
{
    return _threadPool ? _threadPool->workerCount() : 0;
}

// Everything still needed is copied out first: erasing destroys the player, and the path is looked
// up before AudioEngine::remove drops the id. The source is marked free only after the player's
// destructor has stopped and emptied it. An id already gone is ignored, so listing one twice is
// harmless.
void AudioEngineImpl::finishPlayer(int audioID, bool callFinish)
{
    const auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return;
    std::function<void(int, const std::string&)> callback;
    if (callFinish)
        callback = it->second->_finishCallback;
    const std::string path = AudioEngine::filePathOf(audioID);
    const ALuint source = it->second->_alSource;
    _audioPlayers.erase(it);
    _alSourceUsed[source] = false;
    AudioEngine::remove(audioID);
    if (callback)
        callback(audioID, path);
}

void AudioEngineImpl::update(float)
{
    // A finish callback may end the audio engine, which releases this object.
    retain();
    updateBody();
    release();
}

// Works in two steps, first the failures noted by _play2d, then the sounds that ended by
// themselves. With the 0.05 s interval, a sound's end is noticed up to about 0.05 s late.
void AudioEngineImpl::updateBody()
{
    // If the mutex is taken, this round leaves the lists as they are and the next one picks them
    // up. They are swapped out and the lock dropped before finishPlayer, since a finish callback
    // leading back to _play2d would lock the same non-recursive mutex again.
    std::unique_lock<std::mutex> lock(_threadMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        std::vector<int> failedIDs;
        std::vector<AudioCache*> failedCaches;
        failedIDs.swap(_toRemoveAudioIDs);
        failedCaches.swap(_toRemoveCaches);
        lock.unlock();
        // Players go before the caches they point to. A sound that could not be played also gets
        // its finish callback.
        for (int audioID : failedIDs)
            finishPlayer(audioID, true);
        // Caches are found by address. Two plays of one broken file list its cache twice; the
        // second entry finds no match and is passed over.
        for (AudioCache* cache : failedCaches) {
            for (auto it = _audioCaches.begin(); it != _audioCaches.end(); ++it) {
                if (it->second.get() == cache) {
                    _audioCaches.erase(it);
                    break;
                }
            }
        }
    }

    // Ids are gathered first because finishPlayer erases from the map and callbacks may add to it,
    // which would upset a running iteration.
    std::vector<int> finished;
    for (const auto& entry : _audioPlayers) {
        const AudioPlayer* player = entry.second.get();
        if (!player->_ready)
            continue; // still decoding
        // Starts as AL_STOPPED, so a query that writes nothing counts as ended. A paused source
        // reports AL_PAUSED and keeps its player.
        ALint state = AL_STOPPED;
        alGetSourcei(player->_alSource, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            finished.push_back(entry.first);
    }
    alGetError();
    for (int audioID : finished)
        finishPlayer(audioID, true);

    // Checked after the callbacks, as one of them may have started a new sound that needs the
    // updates to go on.
    if (_audioPlayers.empty() && !_lazyInitLoop) {
        _lazyInitLoop = true;
        _scheduler->unschedule(kUpdateKey, this);
    }
}

// Before the player is ready the value is only stored; AudioPlayer::play2d applies it as the gain
// when it starts.
void AudioEngineImpl::setVolume(int audioID, float volume)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return;
    player->_volume = volume;
    if (player->_ready) {
        alSourcef(player->_alSource, AL_GAIN, volume);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            std::printf("%s: audio id = %d, error = %x\n",
                        "void kite::experimental::AudioEngineImpl::setVolume(int, float)", audioID, error);
    }
}

// There are three cases: a waiting player stores the flag for its start, a streaming one passes it
// to its refill thread, and a fully buffered one lets OpenAL loop the source.
void AudioEngineImpl::setLoop(int audioID, bool loop)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return;
    if (!player->_ready) {
        player->_loop = loop;
        return;
    }
    if (player->_streamingSource) {
        player->setLoop(loop);
        return;
    }
    alSourcei(player->_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        std::printf("%s: audio id = %d, error = %x\n", "void kite::experimental::AudioEngineImpl::setLoop(int, bool)",
                    audioID, error);
}

bool AudioEngineImpl::pause(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return false;
    alSourcePause(player->_alSource);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        std::printf("%s: audio id = %d, error = %x\n", "bool kite::experimental::AudioEngineImpl::pause(int)", audioID,
                    error);
        return false;
    }
    return true;
}

// A paused source goes on from where it was, while one that is already playing starts again from
// the beginning.
bool AudioEngineImpl::resume(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return false;
    alSourcePlay(player->_alSource);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        std::printf("%s: audio id = %d, error = %x\n", "bool kite::experimental::AudioEngineImpl::resume(int)", audioID,
                    error);
        return false;
    }
    return true;
}

// Unlike finishPlayer, this neither runs the finish callback nor calls AudioEngine::remove. After
// an OpenAL error the player is removed all the same and the result is false.
bool AudioEngineImpl::stop(int audioID)
{
    const auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end())
        return false;
    bool ok = true;
    const ALuint source = it->second->_alSource;
    if (it->second->_ready) {
        alSourceStop(source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            ok = false;
            std::printf("%s: audio id = %d, error = %x\n", "bool kite::experimental::AudioEngineImpl::stop(int)",
                        audioID, error);
        }
    }
    // Erasing joins the refill thread, so nothing can queue on the source afterwards. Detaching
    // the buffer then leaves the source empty for its next player.
    _audioPlayers.erase(it);
    alSourcei(source, AL_BUFFER, 0);
    alGetError();
    _alSourceUsed[source] = false;
    return ok;
}

// Finish callbacks are not run and the caches stay, so a replay needs no new decode. The next
// update finds no players and unschedules itself.
void AudioEngineImpl::stopAll()
{
    // The players' threads stop first, so nothing refills a source being emptied.
    _audioPlayers.clear();
    for (ALuint source : _alSources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        _alSourceUsed[source] = false;
    }
    alGetError();
}

float AudioEngineImpl::getDuration(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->_ready)
        return AudioEngine::TIME_UNKNOWN;
    return player->_audioCache->_duration;
}

float AudioEngineImpl::getCurrentTime(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->_ready)
        return 0.0f;
    // On a streaming source AL_SEC_OFFSET counts only within the queued buffers, so the position
    // kept by the refill thread is used.
    if (player->_streamingSource)
        return player->_currentTime.load();
    ALfloat seconds = 0.0f;
    alGetSourcef(player->_alSource, AL_SEC_OFFSET, &seconds);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        std::printf("%s, audio id:%d,error code:%x", "float kite::experimental::AudioEngineImpl::getCurrentTime(int)",
                    audioID, error);
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->_ready)
        return false;
    if (player->_streamingSource)
        return player->setTime(time);
    AudioCache* cache = player->_audioCache;
    // Turns the time into a byte position and refuses one beyond what is decoded so far. At 44100
    // Hz and 4 bytes per frame, 2 s is byte 352800, which fails while only 200000 bytes are read.
    // Once the read count equals the data size, the check no longer applies.
    const double bytes = static_cast<double>(time) * cache->_sampleRate * cache->_bytesPerFrame;
    if (cache->_bytesOfRead.load() != cache->_pcmDataSize && bytes > static_cast<double>(cache->_bytesOfRead.load())) {
        std::printf("%s: audio id = %d\n", "bool kite::experimental::AudioEngineImpl::setCurrentTime(int, float)",
                    audioID);
        return false;
    }
    alSourcef(player->_alSource, AL_SEC_OFFSET, time);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        std::printf("%s: audio id = %d, error = %x\n",
                    "bool kite::experimental::AudioEngineImpl::setCurrentTime(int, float)", audioID, error);
    return true;
}

// finishPlayer runs the stored callback; stop throws it away with the player.
void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (AudioPlayer* player = findPlayer(audioID))
        player->_finishCallback = callback;
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    const auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end())
        return;
    AudioCache* cache = it->second.get();
    // Instances of the file that the caller did not stop would read a freed cache.
    std::vector<int> users;
    for (const auto& entry : _audioPlayers) {
        if (entry.second->_audioCache == cache)
            users.push_back(entry.first);
    }
    // stop erases from _audioPlayers, so it cannot be called inside the loop above.
    for (int audioID : users)
        stop(audioID);
    _audioCaches.erase(it);
}

void AudioEngineImpl::uncacheAll()
{
    // Players first, then the sources' buffers, then the caches: OpenAL refuses to delete a buffer
    // that is still attached to a source.
    _audioPlayers.clear();
    for (ALuint source : _alSources) {
        alSourcei(source, AL_BUFFER, 0);
        _alSourceUsed[source] = false;
    }
    alGetError();
    _audioCaches.clear();
}

} // namespace experimental
} // namespace kite
