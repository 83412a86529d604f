#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/linux/KAAudioInterruptProtocol.h"
#include "base/Value.h"

namespace KiteAudio {

class KASoundSource;

// Reserved results of playSound.
constexpr ALuint KA_PLAY_MUTED = 0xFEEDBAB;     // the engine, the buffer or the group is off
constexpr ALuint KA_PLAY_NO_SOURCE = 0xFEEDFAC; // no source could be had, or the play failed

constexpr int KA_BUFFER_EMPTY = 0;
constexpr int KA_BUFFER_LOADED = 1;
constexpr int KA_BUFFER_FAILED = 2;

constexpr int KA_MAX_SOURCES = 32;
constexpr int KA_INITIAL_BUFFERS = 64;
constexpr int KA_BUFFER_GROWTH = 16;

struct _bufferInfo
{
    ALuint bufferId = 0;
    int bufferState = KA_BUFFER_EMPTY;
    void* bufferData = nullptr; // always null: OpenAL keeps its own copy
    ALenum format = 0;
    ALsizei sizeInBytes = 0;
    ALsizei frequencyInHertz = 0;
};

struct _sourceInfo
{
    bool usable = false;
    ALuint sourceId = 0;
    ALuint attachedBufferId = 0;
};

struct _sourceGroup
{
    int nextSlot = 0;
    int scanSlot = 0;
    int totalSources = 0;
    bool blocked = false;
    bool nonInterruptible = false;
    std::vector<int> slotStatus; // (source index << 1) | locked bit
};

struct KABufferLoadRequest
{
    int soundId;
    std::string filePath;
};

// Plays short sounds through OpenAL: a growable table of buffers addressed by small sound ids,
// up to 32 sources handed out in rotation by source groups, and the master gain with mute and
// enable switches. Main thread, except the buffer loads of loadBuffersAsynchronously, which the
// buffer-loading lock serialises with the main thread's buffer work.
class KASoundEngine : public KAAudioInterruptProtocol
{
public:
    // An engine that owns one reference; never null unless memory runs out. Without a sound
    // device it is not functioning, and every operation does nothing.
    static KASoundEngine* create();
    ~KASoundEngine() override;

    // The mixer rate asked of platforms that let the application set it (44100 unless set).
    static void setMixerSampleRate(float rate);

    // Buffers. Ids at or beyond the table grow it in steps of 16.
    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Stops and detaches every source playing the buffer, then gives the entry a fresh buffer.
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);
    // Loads on a thread of its own; posts the asynch-load-complete notification from it when done.
    void loadBuffersAsynchronously(const std::vector<KABufferLoadRequest>& requests);

    // The source name played, or KA_PLAY_MUTED or KA_PLAY_NO_SOURCE.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // An autoreleased handle on a source of the group holding the sound; null when none.
    KASoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    float masterGain();
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

    // Source groups. Redefining stops and frees the groups first. Values that are not numbers count 0.
    bool defineSourceGroups(const kite::ValueVector& counts);
    bool defineSourceGroups(const int* counts, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // A disabled group plays nothing; disabling stops what it plays.
    void setSourceGroupEnabled(int sourceGroupId, bool enabledValue);
    bool sourceGroupEnabled(int sourceGroupId);

    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    int sourceTotal() const { return _sourceTotal; }
    int bufferTotal();
    int bufferState(int soundId);
    ALCcontext* openALContext() const { return _context; }
    ALenum lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    bool getGainWorks() const { return _getGainWorks; }
    // The source name of a slot (0 for an unusable one); for tests and the handles.
    ALuint sourceIdAt(int sourceIndex) const;

    // For KASoundSource.
    bool _attachBuffer(int sourceIndex, int soundId);
    void _soundSourcePreRelease(int sourceIndex);

private:
    KASoundEngine();
    bool init();
    void _initOpenAL();
    void _generateSources();
    bool _resizeBuffers(int increment);
    bool _unloadBufferLocked(int soundId);
    bool _setUpSourceGroups(const int* counts, int total);
    void _freeSourceGroups();
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _lockSource(int sourceIndex, bool lock);
    bool validGroup(int sourceGroupId) const;

    _sourceInfo _sources[KA_MAX_SOURCES];
    int _sourceTotal = 0;
    std::vector<_bufferInfo> _buffers;
    ALCcontext* _context = nullptr;
    bool _ownsContext = false;
    ALenum _lastErrorCode = AL_NO_ERROR;
    std::recursive_mutex _mutexBufferLoad;
    std::vector<_sourceGroup> _sourceGroups;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _functioning = false;
    float _preMuteGain = 1.0f;
    bool _mute = false;
    bool _enabled = true;
    bool _getGainWorks = false;
    std::mutex _loadersLock;
    std::vector<std::thread> _loaders;
};

} // namespace KiteAudio
