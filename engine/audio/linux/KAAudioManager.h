#pragma once

#include <functional>
#include <string>

#include "audio/linux/AudioSession.h"
#include "audio/linux/KAAudioInterruptProtocol.h"
#include "audio/linux/KALongAudioSource.h"
#include "base/Vector.h"

namespace KiteAudio {

class KASoundEngine;

constexpr int KA_MODE_FX_ONLY = 0;
constexpr int KA_MODE_FX_PLUS_MUSIC = 1;
constexpr int KA_MODE_FX_PLUS_MUSIC_UNLESS_OTHER_AUDIO = 2;
constexpr int KA_MODE_MEDIA_PLAYBACK = 3;
constexpr int KA_MODE_PLAY_AND_RECORD = 4;

constexpr int KA_AM_STATE_NOT_STARTED = 0;
constexpr int KA_AM_STATE_INITIALISING = 1;
constexpr int KA_AM_STATE_INITIALISED = 2;

constexpr int KA_AM_CHANNEL_BACKGROUND_MUSIC = 0;
constexpr int KA_AM_CHANNEL_SECOND = 1;

// What the manager does when the application resigns active (only after setResignBehavior with
// autoHandle): nothing, stop the channels and resume the playing ones on return, or stop them.
constexpr int KA_AM_RESIGN_BEHAVIOR_NOTHING = 0;
constexpr int KA_AM_RESIGN_BEHAVIOR_PAUSE = 1;
constexpr int KA_AM_RESIGN_BEHAVIOR_STOP = 2;

// The shared object behind the simple audio engine: applies the audio-session category of its
// mode, owns the sound engine for effects and two long-audio channels (0 is the background
// music), fans mute and enable out to them, and restores the OpenAL context after interruptions.
// Main thread, apart from initAsynchronously.
class KAAudioManager : public KAAudioInterruptProtocol, public KALongAudioSourceDelegate, public AudioSessionDelegate
{
public:
    // The shared manager, made on first use in the configured mode (2 unless configured); posts
    // the manager-initialised notification when it makes it.
    static KAAudioManager* sharedManager();
    // The shared manager when it exists.
    static KAAudioManager* peekSharedManager();
    static void configure(int mode);
    // In state 0 only: makes the shared manager on a thread of its own.
    static void initAsynchronously(int mode);
    static int sharedManagerState();
    // Releases the shared manager.
    static void end();

    ~KAAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionActive() const { return _audioSessionActive; }
    bool interrupted() const { return _interrupted; }
    bool resigned() const { return _resigned; }

    KALongAudioSource* audioSourceForChannel(int channel) const;
    KALongAudioSource* audioSourceLoad(const std::string& path, int channel);
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    // Only when music may play, the manager is not muted and the music is paused.
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

    KASoundEngine* soundEngine() const { return _soundEngine; }
    KALongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    // Registers, once, for the application's resign, become-active and terminate notifications
    // when autoHandle is set; stores the behaviour.
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(KALongAudioSource* source) override;
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    // Reactivates the session (11 attempts, 0.5 s apart) and restores the OpenAL context.
    void audioSessionResumed();
    void badAlContextHandler();

private:
    explicit KAAudioManager(int mode);

    int _mode = KA_MODE_FX_PLUS_MUSIC_UNLESS_OTHER_AUDIO;
    std::string _audioSessionCategory;
    bool _willPlayBackgroundMusic = false;
    bool _audioSessionActive = false;
    bool _interrupted = false;
    bool _resigned = false;
    bool _mute = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = KA_AM_RESIGN_BEHAVIOR_NOTHING;
    KASoundEngine* _soundEngine = nullptr;
    kite::Vector<KALongAudioSource*> _audioSourceChannels;
    KALongAudioSource* _backgroundMusic = nullptr;
    std::function<void()> _backgroundMusicCompletionListener;
};

} // namespace KiteAudio
