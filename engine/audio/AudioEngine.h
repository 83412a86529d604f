#pragma once

#include <functional>
#include <string>

namespace kite {
namespace experimental {

// Options of a play: at most maxInstances instances alive at once (0: no limit), and at least
// minDelay seconds between two starts. Plays that share a name share the limits.
class AudioProfile
{
public:
    AudioProfile() : maxInstances(0), minDelay(0.0) {}

    std::string name;
    unsigned int maxInstances;
    double minDelay;
};

class AudioEngineImpl;

// The newer audio interface: each play2d starts one instance of a sound file and returns its
// audio id, by which the instance is paused, resumed, stopped, looped, re-volumed, sought and
// given a finish callback. Static operations only, for the main thread; finish callbacks run
// on the main thread too.
class AudioEngine
{
public:
    enum class AudioState
    {
        ERROR = -1,
        INITIALIZING,
        PLAYING,
        PAUSED
    };

    static const int INVALID_AUDIO_ID;
    static const float TIME_UNKNOWN;

    // Makes the implementation when none exists; false when there is no sound device.
    static bool lazyInit();
    // Drops the implementation with its players and caches, and forgets every audio id.
    static void end();

    // An audio id, or INVALID_AUDIO_ID when the file is missing, a limit refuses the play or no
    // source is free.
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    // Clamped to [0, 1].
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    // Stopping never calls the finish callback.
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static AudioState getState(int audioID);
    // Called once when the instance ends by itself or fails to start; kept only for a live id.
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    // Accepts 1 to 32.
    static bool setMaxAudioInstance(int maxInstances);
    static int getMaxAudioInstance();

    // Stops the file's instances and drops its decoded data.
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();

private:
    AudioEngine() = delete;

    friend class AudioEngineImpl;
    // Forgets a finished, failed or stopped id.
    static void remove(int audioID);
    // The implementation's start step: the instance's source plays.
    static void setPlaying(int audioID);
    // The path the id was played with; empty when the id is unknown.
    static std::string filePathOf(int audioID);
};

namespace detail {
// The clock of the profiles' minimum delays, in seconds; null restores the system clock.
void setAudioEngineClock(double (*clock)());
// The implementation while one exists.
AudioEngineImpl* audioEngineImpl();
} // namespace detail

} // namespace experimental
} // namespace kite
