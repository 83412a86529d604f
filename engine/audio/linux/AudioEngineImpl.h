#pragma once

#include <AL/al.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace kite {
class Scheduler;
namespace experimental {

class AudioCache;
class AudioEngineSessionHandler;
class AudioEngineThreadPool;
class AudioPlayer;

// The OpenAL back end of AudioEngine: 32 sources, one decoded cache per file, one player per
// audio id, decoding on a thread pool, and a check of the players every 0.05 s on the main
// thread that reports the finished ones. Decode ends reach the main thread through the
// scheduler, so every map here and in AudioEngine is touched by the main thread only.
class AudioEngineImpl : public Ref
{
public:
    static constexpr int kMaxSources = 32;
    static constexpr float kUpdateInterval = 0.05f;

    AudioEngineImpl();
    // Ends the players and their threads, then the caches (waiting for running decodes), the
    // pool, the sources and the context.
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    bool stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();
    void update(float dt);

    // State the tests look at.
    bool isUpdateScheduled() const { return !_lazyInitLoop; }
    int playerCount() const { return static_cast<int>(_audioPlayers.size()); }
    int cacheCount() const { return static_cast<int>(_audioCaches.size()); }
    int threadPoolSize() const;
    AudioPlayer* playerFor(int audioID);
    AudioCache* cacheFor(const std::string& filePath);

private:
    void _play2d(AudioCache* cache, int audioID);
    void updateBody();
    AudioPlayer* findPlayer(int audioID);
    // Takes the player out, frees its source and forgets the id; the finish callback, when given,
    // runs last, so it may start new sounds.
    void finishPlayer(int audioID, bool callFinish);

    std::unique_ptr<AudioEngineThreadPool> _threadPool;
    ALuint _alSources[kMaxSources] = {};
    std::unordered_map<ALuint, bool> _alSourceUsed;
    std::unordered_map<std::string, std::unique_ptr<AudioCache>> _audioCaches;
    std::unordered_map<int, std::unique_ptr<AudioPlayer>> _audioPlayers;
    std::mutex _threadMutex;
    std::vector<AudioCache*> _toRemoveCaches;
    std::vector<int> _toRemoveAudioIDs;
    bool _lazyInitLoop = true;
    int _currentAudioID = 0;
    bool _haveContext = false;
    bool _sourcesMade = false;
    Scheduler* _scheduler = nullptr;
    std::unique_ptr<AudioEngineSessionHandler> _sessionHandler;
};

} // namespace experimental
} // namespace kite
