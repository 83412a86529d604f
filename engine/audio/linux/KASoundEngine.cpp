/*
 * Plays sounds through a fixed pool of OpenAL sources and a growing table of buffers indexed by
 * sound id. Creation acquires the context, generates buffers and sources and puts all sources into
 * one group, which can later be split into several. Loading decodes a file without holding the
 * buffer lock and then uploads it under that lock, on the caller's thread or on a loader thread.
 * Playing asks a group for a source index, attaches the sound's buffer and starts the source. If
 * no context is available the object still exists, but _functioning stays false and the operations
 * check it.
 */
#include "audio/linux/KASoundEngine.h"

#include <cstdio>
#include <exception>
#include <new>

#include "audio/linux/KAOpenALSupport.h"
#include "audio/linux/KASoundSource.h"
#include "audio/linux/KAUtilities.h"
#include "audio/linux/NotificationHub.h"
#include "audio/linux/OpenALContext.h"

namespace KiteAudio {

namespace {

// Shared by all engines and read while an engine initialises, so a rate set later reaches only
// engines created after it.
bool s_mixerRateSet = false;
float s_mixerSampleRate = 44100.0f;

} // namespace

void KASoundEngine::setMixerSampleRate(float rate)
{
    s_mixerRateSet = true;
    s_mixerSampleRate = rate;
}

KASoundEngine::KASoundEngine() = default;

KASoundEngine* KASoundEngine::create()
{
    auto* engine = new (std::nothrow) KASoundEngine();
    if (engine && !engine->init()) {
        delete engine;
        return nullptr;
    }
    return engine;
}

bool KASoundEngine::init()
{
    _asynchLoadProgress.store(0.0f);
    // The table gets its size before OpenAL starts, because _initOpenAL generates one buffer name
    // for each entry it finds.
    _buffers.resize(KA_INITIAL_BUFFERS);
    _initOpenAL();
    if (!_context)
        return true; // not functioning: every operation does nothing
    // One group with every source, so group 0 can be used before any groups are defined.
    const int total = _sourceTotal;
    _setUpSourceGroups(&total, 1);
    _functioning = true;
    // Stores the listener's current gain, so that masterGain has a real value to return if the
    // engine is muted.
    alGetListenerf(AL_GAIN, &_preMuteGain);
    _mute = false;
    _enabled = true;
    // Whether source gains read back as set; some implementations round them.
    _getGainWorks = false;
    if (_sourceTotal > 0) {
        ALfloat gain = 0.0f;
        // Writing 0 first makes sure that a 0.7 read back comes from the second write. The
        // comparison is exact, so any rounding counts as not working; afterwards the gain returns
        // to 1.
        alSourcef(_sources[0].sourceId, AL_GAIN, 0.0f);
        alSourcef(_sources[0].sourceId, AL_GAIN, 0.7f);
        alGetSourcef(_sources[0].sourceId, AL_GAIN, &gain);
        _getGainWorks = gain == 0.7f;
        alSourcef(_sources[0].sourceId, AL_GAIN, 1.0f);
    }
    alGetError();
    return true;
}

void KASoundEngine::_initOpenAL()
{
    _context = nullptr;
    alcMacOSXMixerOutputRateProc(s_mixerRateSet ? s_mixerSampleRate : 44100.0);
    if (!OpenALContext::acquire())
        return;
    // Records the successful acquire, so that the destructor pairs it with exactly one release and
    // skips all OpenAL work when there was none.
    _ownsContext = true;
    _context = OpenALContext::context();
    for (_bufferInfo& entry : _buffers) {
        // OpenAL keeps an error until alGetError reads it. Clearing it before a call ties the
        // check afterwards to that call alone; the same pattern recurs throughout this class.
        alGetError();
        alGenBuffers(1, &entry.bufferId);
        entry.bufferData = nullptr;
        // One entry that gets no name is marked as failed and the loop goes on, so the other sound
        // ids remain usable.
        entry.bufferState = alGetError() == AL_NO_ERROR ? KA_BUFFER_EMPTY : KA_BUFFER_FAILED;
    }
    _generateSources();
    alGetError();
}

// Creates sources one by one until the limit or the first refusal, as the number a device grants
// is not known beforehand. The usable ones therefore fill the indices from 0 to _sourceTotal - 1
// without gaps, which the loops over _sources rely on.
void KASoundEngine::_generateSources()
{
    _sourceTotal = 0;
    for (int i = 0; i < KA_MAX_SOURCES; ++i) {
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            // This source was generated but cannot take a buffer setting, so it is deleted here;
            // it is not in _sources yet and the destructor would miss it.
            alDeleteSources(1, &source);
            break;
        }
        _sources[i].sourceId = source;
        _sources[i].usable = true;
        ++_sourceTotal;
    }
    for (int i = _sourceTotal; i < KA_MAX_SOURCES; ++i)
        _sources[i].usable = false;
}

KASoundEngine::~KASoundEngine()
{
    {
        // Loader threads use this object and its buffers, so they must all have ended before
        // anything is torn down.
        std::lock_guard<std::mutex> guard(_loadersLock);
        for (std::thread& loader : _loaders)
            loader.join();
        _loaders.clear();
    }
    if (!_ownsContext)
        return;
    stopAllSounds();
    _freeSourceGroups();
    for (int i = 0; i < _sourceTotal; ++i) {
        // Detaching comes before the buffers are deleted below, since OpenAL refuses to delete a
        // buffer that is still attached to a source.
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &_sources[i].sourceId);
        _lastErrorCode = alGetError();
    }
    for (_bufferInfo& entry : _buffers)
        alDeleteBuffers(1, &entry.bufferId);
    alGetError();
    _buffers.clear();
    OpenALContext::release();
}

// ---- buffers ----

bool KASoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string path = KAUtilities::fullPathFromRelativePath(filePath);
    std::vector<unsigned char> data;
    ALenum format = 0;
    ALsizei rate = 0;
    bool decoded = false;
    // Loaders run on threads of their own: an exception fails this sound, not the process.
    try {
        decoded = KAGetOpenALAudioData(path, data, format, rate);
    } catch (const std::exception& error) {
        std::printf("KASoundEngine: %s: %s\n", path.c_str(), error.what());
        data.clear();
    }
    // A failed decode is passed on as null data, which marks the entry as failed, so that
    // bufferState can tell a failed load from one not yet done.
    return loadBufferFromData(soundId, decoded ? data.data() : nullptr, format, static_cast<ALsizei>(data.size()),
                              rate);
}

bool KASoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq)
{
    // The mutex is recursive because methods holding it call others that lock it again, such as
    // validateBufferId.
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (soundId < 0 || !_functioning)
        return false;
    const int total = static_cast<int>(_buffers.size());
    if (soundId >= total) {
        // Rounds up to whole growth steps: an id equal to total adds one step, and an id of total
        // + KA_BUFFER_GROWTH adds two. The id is then inside the table.
        const int increment = ((soundId - total) / KA_BUFFER_GROWTH + 1) * KA_BUFFER_GROWTH;
        if (!_resizeBuffers(increment))
            return false;
    }
    // This reference must be taken after the resize, which can move the entries.
    _bufferInfo& entry = _buffers[soundId];
    if (!soundData) {
        entry.bufferState = KA_BUFFER_FAILED;
        return false;
    }
    // Loading over a loaded or failed entry first swaps its buffer for a fresh, empty one,
    // detaching it from any source that still plays it.
    if (entry.bufferState != KA_BUFFER_EMPTY && !_unloadBufferLocked(soundId))
        return false;
    alGetError();
    alBufferData(entry.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        entry.bufferState = KA_BUFFER_FAILED;
        return false;
    }
    entry.format = format;
    entry.sizeInBytes = size;
    entry.frequencyInHertz = freq;
    entry.bufferState = KA_BUFFER_LOADED;
    return true;
}

bool KASoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return _unloadBufferLocked(soundId);
}

bool KASoundEngine::_unloadBufferLocked(int soundId)
{
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size()) || !_functioning)
        return false;
    _bufferInfo& entry = _buffers[soundId];
    // Every source recorded as using this buffer is stopped and detached, or OpenAL would refuse
    // the delete below. The record is cleared only when the detach worked.
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].attachedBufferId != entry.bufferId)
            continue;
        alGetError();
        alSourceStop(_sources[i].sourceId);
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR)
            _sources[i].attachedBufferId = 0;
    }
    alGetError();
    alDeleteBuffers(1, &entry.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        entry.bufferState = KA_BUFFER_FAILED;
        return false;
    }
    // The slot gets a new name at once, so the same sound id can be loaded again. The result is
    // true only if the entry ends up empty and ready.
    alGenBuffers(1, &entry.bufferId);
    _lastErrorCode = alGetError();
    entry.sizeInBytes = 0;
    entry.frequencyInHertz = 0;
    entry.format = 0;
    entry.bufferState = _lastErrorCode == AL_NO_ERROR ? KA_BUFFER_EMPTY : KA_BUFFER_FAILED;
    return entry.bufferState == KA_BUFFER_EMPTY;
}

bool KASoundEngine::_resizeBuffers(int increment)
{
    const size_t from = _buffers.size();
    try {
        _buffers.resize(from + static_cast<size_t>(increment));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = from; i < _buffers.size(); ++i) {
        alGetError();
        alGenBuffers(1, &_buffers[i].bufferId);
        // New entries without a buffer name are marked as failed, yet the resize still succeeds;
        // the caller finds out when it uses such an entry.
        _buffers[i].bufferState = alGetError() == AL_NO_ERROR ? KA_BUFFER_EMPTY : KA_BUFFER_FAILED;
    }
    return true;
}

bool KASoundEngine::validateBufferId(int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) &&
           _buffers[soundId].bufferState == KA_BUFFER_LOADED;
}

float KASoundEngine::bufferDurationInSeconds(int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (!validateBufferId(soundId))
        return -1.0f;
    const _bufferInfo& entry = _buffers[soundId];
    // The factor is one over the bytes per frame. For example, 88200 bytes of 16-bit stereo at
    // 44100 Hz give 88200 / 44100 * 0.25 = 0.5 seconds.
    float factor = 0.0f;
    switch (entry.format) {
    case KA_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case KA_FORMAT_MONO16:
    case KA_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case KA_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return static_cast<float>(entry.sizeInBytes) / static_cast<float>(entry.frequencyInHertz) * factor;
}

ALsizei KASoundEngine::bufferSizeInBytes(int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    // -1 stands for any sound that is not loaded, whether its id is out of range, its entry empty
    // or its load failed.
    return validateBufferId(soundId) ? _buffers[soundId].sizeInBytes : -1;
}

ALsizei KASoundEngine::bufferFrequencyInHertz(int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[soundId].frequencyInHertz : -1;
}

int KASoundEngine::bufferTotal()
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

int KASoundEngine::bufferState(int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size()))
        return -1;
    return _buffers[soundId].bufferState;
}

void KASoundEngine::loadBuffersAsynchronously(const std::vector<KABufferLoadRequest>& requests)
{
    std::lock_guard<std::mutex> guard(_loadersLock);
    _asynchLoadProgress.store(0.0f);
    // Names resolve here: the file utilities belong to the main thread.
    std::vector<KABufferLoadRequest> resolved = requests;
    for (KABufferLoadRequest& request : resolved)
        request.filePath = KAUtilities::fullPathFromRelativePath(request.filePath);
    // The list is captured by value, so it outlives the caller's vector. The engine is captured as
    // a bare pointer, which holds because the destructor joins every thread in _loaders.
    _loaders.emplace_back([this, resolved]() {
        _asynchLoadProgress.store(0.0f);
        // Each request adds an equal share, whether its load succeeds or fails: four requests move
        // the progress by 0.25 each.
        const float step = resolved.empty() ? 0.0f : 1.0f / static_cast<float>(resolved.size());
        for (const KABufferLoadRequest& request : resolved) {
            loadBuffer(request.soundId, request.filePath);
            _asynchLoadProgress.store(_asynchLoadProgress.load() + step);
        }
        // Sets exactly 1, as the added shares can miss it by rounding and an empty list adds none.
        // It precedes the notification, so a receiver does not find this batch's last step
        // pending.
        _asynchLoadProgress.store(1.0f);
        NotificationHub::getInstance()->post(kAsynchLoadCompleteNotification);
    });
}

// ---- playing ----

bool KASoundEngine::validGroup(int sourceGroupId) const
{
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size());
}

// Picks a source by round robin and returns its index in _sources. Each slot packs that index and
// a lock bit as index * 2 + lock, so source 5 is 10 when free and 11 when locked. An unknown or
// empty group, or one with no slot to take, gives KA_PLAY_NO_SOURCE.
int KASoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (!validGroup(sourceGroupId))
        return static_cast<int>(KA_PLAY_NO_SOURCE);
    _sourceGroup& group = _sourceGroups[sourceGroupId];
    if (group.totalSources <= 0)
        return static_cast<int>(KA_PLAY_NO_SOURCE);
    // The scan starts at nextSlot and ends when it comes round to it: with three slots and
    // nextSlot 1 it tries 1, 2, 0.
    group.scanSlot = group.nextSlot;
    do {
        const int status = group.slotStatus[group.scanSlot];
        bool take = false;
        if (!(status & 1)) {
            // An interruptible group hands out an unlocked slot even while it plays, so the new
            // sound cuts off the old one. Otherwise the source's real state decides, and playing
            // sources are passed over.
            if (!group.nonInterruptible) {
                take = true;
            } else {
                ALint state = AL_STOPPED;
                alGetSourcei(_sources[status >> 1].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
        }
        if (take) {
            // Moving on past the taken slot spreads sounds over the group, so the source just
            // started is the last to be considered next time.
            group.nextSlot = (group.scanSlot + 1) % group.totalSources;
            return status >> 1;
        }
        group.scanSlot = (group.scanSlot + 1) % group.totalSources;
    } while (group.scanSlot != group.nextSlot);
    return static_cast<int>(KA_PLAY_NO_SOURCE);
}

ALuint KASoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    // KA_PLAY_MUTED covers a disabled engine, a sound that is not loaded and a blocked group. A
    // group id out of range passes this test and ends as KA_PLAY_NO_SOURCE below.
    if (!_enabled || !_functioning || soundId < 0 || soundId >= static_cast<int>(_buffers.size()) ||
        _buffers[soundId].bufferState != KA_BUFFER_LOADED ||
        (validGroup(sourceGroupId) && _sourceGroups[sourceGroupId].blocked))
        return KA_PLAY_MUTED;
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(KA_PLAY_NO_SOURCE))
        return KA_PLAY_NO_SOURCE;
    const ALuint source = _sources[index].sourceId;
    const ALuint buffer = _buffers[soundId].bufferId;
    alGetError();
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL rejects a new buffer on a source that is playing, and an interruptible group may hand
    // out just such a source.
    if (state == AL_PLAYING)
        alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the source's x position, with y and z at 0. OpenAL positions mono buffers only, so
    // stereo sounds are not moved by it.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    alGetError();
    alSourcePlay(source);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // _unloadBufferLocked finds the sources to detach through this record.
        _sources[index].attachedBufferId = buffer;
        return source;
    }
    // Tells a lost context from an ordinary refusal: listeners are notified only when no context
    // is current.
    if (!alcGetCurrentContext())
        NotificationHub::getInstance()->post(kBadAlContextNotification);
    return KA_PLAY_NO_SOURCE;
}

KASoundSource* KASoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning)
        return nullptr;
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(KA_PLAY_NO_SOURCE))
        return nullptr;
    return kite::ktCreate(new (std::nothrow) KASoundSource(_sources[index].sourceId, index, this),
                          [&](KASoundSource* source) {
                              // The lock bit keeps playSound from handing this source to another
                              // sound while the KASoundSource holds it; _soundSourcePreRelease
                              // clears it again.
                              _lockSource(index, true);
                              if (!_attachBuffer(index, soundId))
                                  return false;
                              // Runs only once the buffer is attached; the settings after it
                              // replace whatever the source's previous sound left behind.
                              source->_setSoundIdAttached(soundId);
                              source->setPitch(1.0f);
                              source->setPan(0.0f);
                              source->setGain(1.0f);
                              source->setLooping(false);
                              return true;
                          });
}

bool KASoundEngine::_attachBuffer(int sourceIndex, int soundId)
{
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (sourceIndex < 0 || sourceIndex >= _sourceTotal || !validateBufferId(soundId))
        return false;
    const ALuint source = _sources[sourceIndex].sourceId;
    alGetError();
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(_buffers[soundId].bufferId));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR)
        return false;
    _sources[sourceIndex].attachedBufferId = _buffers[soundId].bufferId;
    return true;
}

void KASoundEngine::_soundSourcePreRelease(int sourceIndex)
{
    _lockSource(sourceIndex, false);
}

void KASoundEngine::_lockSource(int sourceIndex, bool lock)
{
    // A source index sits in at most one slot over all groups, so the search ends at the first
    // match. Only the lowest bit changes: source 3 goes between 6 and 7.
    for (_sourceGroup& group : _sourceGroups) {
        for (int& status : group.slotStatus) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

ALuint KASoundEngine::sourceIdAt(int sourceIndex) const
{
    if (sourceIndex < 0 || sourceIndex >= KA_MAX_SOURCES || !_sources[sourceIndex].usable)
        return 0;
    return _sources[sourceIndex].sourceId;
}

void KASoundEngine::stopSound(ALuint sourceId)
{
    if (!_functioning)
        return;
    // An id that names no source merely raises an OpenAL error, which is dropped right after.
    alSourceStop(sourceId);
    alGetError();
}

void KASoundEngine::pauseSound(ALuint sourceId)
{
    if (!_functioning)
        return;
    alSourcePause(sourceId);
    alGetError();
}

void KASoundEngine::resumeSound(ALuint sourceId)
{
    if (!_functioning)
        return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is started, because alSourcePlay would run a stopped one again from its
    // beginning.
    if (alGetError() == AL_NO_ERROR && state == AL_PAUSED)
        alSourcePlay(sourceId);
    alGetError();
}

void KASoundEngine::stopAllSounds()
{
    if (!_functioning)
        return;
    for (int i = 0; i < _sourceTotal; ++i)
        alSourceStop(_sources[i].sourceId);
    alGetError();
}

void KASoundEngine::pauseAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i)
        pauseSound(_sources[i].sourceId);
}

void KASoundEngine::resumeAllSounds()
{
    // Resumes every paused source, including those that were paused one by one through pauseSound.
    for (int i = 0; i < _sourceTotal; ++i)
        resumeSound(_sources[i].sourceId);
}

void KASoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!validGroup(sourceGroupId) || !_functioning)
        return;
    // The shift drops the lock bit, so sources held by a KASoundSource are stopped as well.
    for (int status : _sourceGroups[sourceGroupId].slotStatus)
        alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

// ---- gain, mute, enable ----

float KASoundEngine::masterGain()
{
    // While muted the listener's gain is 0, so the remembered value is returned instead.
    if (_mute || !_functioning)
        return _preMuteGain;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void KASoundEngine::setMasterGain(float gain)
{
    if (_mute || !_functioning) {
        _preMuteGain = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
    alGetError();
}

void KASoundEngine::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    if (muteValue) {
        // The gain must be read before _mute is set, since masterGain would then return the old
        // stored value.
        _preMuteGain = masterGain();
        _mute = true;
        if (_functioning)
            alListenerf(AL_GAIN, 0.0f);
    } else {
        // The flag is cleared first, or setMasterGain would only store the value. If the gain was
        // 0.6 at muting and was set to 0.3 while muted, 0.3 is applied here.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void KASoundEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    // Sounds stopped here do not come back when the engine is enabled again; enabling just lets
    // playSound start new ones.
    if (!enabledValue)
        stopAllSounds();
}

// ---- source groups ----

bool KASoundEngine::defineSourceGroups(const kite::ValueVector& counts)
{
    std::vector<int> totals;
    totals.reserve(counts.size());
    for (const kite::Value& value : counts) {
        const auto type = value.getType();
        const bool number = type == kite::Value::Type::BYTE || type == kite::Value::Type::INTEGER ||
                            type == kite::Value::Type::FLOAT || type == kite::Value::Type::DOUBLE;
        // A value that is not a number becomes a group of 0 sources instead of being skipped, so
        // the groups after it keep their ids: 4, text, 8 gives 4, 0, 8.
        totals.push_back(number ? value.asInt() : 0);
    }
    return defineSourceGroups(totals.data(), static_cast<int>(totals.size()));
}

bool KASoundEngine::defineSourceGroups(const int* counts, int total)
{
    if (!_functioning || total < 0 || (total > 0 && !counts))
        return false;
    // Groups hand out the created sources; more slots than sources would name sources that do not exist.
    long sum = 0;
    for (int i = 0; i < total; ++i) {
        if (counts[i] < 0)
            return false;
        sum += counts[i];
    }
    // All checks are done before anything changes, so a refused definition leaves the current
    // groups and their sounds as they were. Fewer slots than sources is allowed; the rest stay
    // unassigned.
    if (sum > _sourceTotal)
        return false;
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(counts, total);
}

// Deals out sources in index order without checking the sum, which both callers keep within
// _sourceTotal. Counts 2 and 3 give group 0 the sources 0 and 1, stored as 0 and 2, and group 1
// the sources 2 to 4, stored as 4, 6 and 8, all unlocked.
bool KASoundEngine::_setUpSourceGroups(const int* counts, int total)
{
    _sourceGroups.assign(static_cast<size_t>(total), _sourceGroup());
    int sourceIndex = 0;
    for (int g = 0; g < total; ++g) {
        _sourceGroup& group = _sourceGroups[g];
        group.totalSources = counts[g];
        group.slotStatus.resize(static_cast<size_t>(counts[g]));
        for (int s = 0; s < counts[g]; ++s)
            group.slotStatus[s] = (sourceIndex++) << 1;
    }
    return true;
}

void KASoundEngine::_freeSourceGroups()
{
    _sourceGroups.clear();
}

void KASoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    // Affects the next search for a source; sounds already playing go on.
    if (validGroup(sourceGroupId))
        _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
}

void KASoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabledValue)
{
    if (!validGroup(sourceGroupId))
        return;
    // The block is set before the stop, so playSound already refuses this group while its sources
    // are being stopped.
    _sourceGroups[sourceGroupId].blocked = !enabledValue;
    if (!enabledValue)
        stopSourceGroup(sourceGroupId);
}

bool KASoundEngine::sourceGroupEnabled(int sourceGroupId)
{
    return validGroup(sourceGroupId) && !_sourceGroups[sourceGroupId].blocked;
}

} // namespace KiteAudio
