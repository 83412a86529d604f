#pragma once

#include <memory>
#include <string>

#include "audio/linux/KAAudioInterruptProtocol.h"
#include "audio/linux/LongAudioPlayer.h"

namespace KiteAudio {

class KALongAudioSource;

// What a music channel tells its delegate, when the delegate answers it.
class KALongAudioSourceDelegate
{
public:
    virtual ~KALongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(KALongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(KALongAudioSource*) {}
};

// One long-audio channel (music): a file streamed by its own player, with volume, mute,
// enable and pause state. A file that cannot be opened leaves the channel loaded without a
// usable player; every player operation then does nothing. Main thread.
class KALongAudioSource : public KAAudioInterruptProtocol, public LongAudioPlayerDelegate
{
public:
    static constexpr int kStateUnloaded = 0;
    static constexpr int kStateLoaded = 1;

    // A channel holding one reference.
    static KALongAudioSource* create(bool backgroundMusic);
    ~KALongAudioSource() override;

    // The loaded file again restarts it from the start (pause, then rewind, which plays).
    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    void rewind();
    // Unless stopped.
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    // Disabling pauses and rewinds without playing.
    void setEnabled(bool enabledValue) override;
    int numberOfLoops() const { return _numberOfLoops; }
    // -1 loops forever.
    void setNumberOfLoops(int loops);

    LongAudioPlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    KALongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(KALongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    int state() const { return _state; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool paused) { _systemPaused = paused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }

    void audioPlayerDidFinishPlaying(LongAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(LongAudioPlayer* player) override;
    void audioPlayerEndInterruption(LongAudioPlayer* player) override;

private:
    explicit KALongAudioSource(bool backgroundMusic);

    int _state = kStateUnloaded;
    float _volume = 1.0f;
    bool _mute = false;
    bool _enabled = true;
    bool _paused = false;
    bool _stopped = false;
    std::unique_ptr<LongAudioPlayer> _audioSourcePlayer;
    std::string _audioSourceFilePath;
    KALongAudioSourceDelegate* _delegate = nullptr;
    int _numberOfLoops = 0;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    bool _backgroundMusic;
};

} // namespace KiteAudio
