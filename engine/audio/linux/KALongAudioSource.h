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

    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    // Disabling pauses and rewinds without playing.
    void setEnabled(bool enabledValue) override;
    int numberOfLoops() const { return numberOfLoops_; }
    // -1 loops forever.
    void setNumberOfLoops(int loops);

    LongAudioPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    KALongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(KALongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    bool backgroundMusic() const { return backgroundMusic_; }
    int state() const { return state_; }
    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool paused) { systemPaused_ = paused; }
    double systemPauseLocation() const { return systemPauseLocation_; }
    void setSystemPauseLocation(double seconds) { systemPauseLocation_ = seconds; }

    void audioPlayerDidFinishPlaying(LongAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(LongAudioPlayer* player) override;
    void audioPlayerEndInterruption(LongAudioPlayer* player) override;

private:
    explicit KALongAudioSource(bool backgroundMusic);

    int state_ = kStateUnloaded;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool enabled_ = true;
    bool paused_ = false;
    bool stopped_ = false;
    std::unique_ptr<LongAudioPlayer> audioSourcePlayer_;
    std::string audioSourceFilePath_;
    KALongAudioSourceDelegate* delegate_ = nullptr;
    int numberOfLoops_ = 0;
    bool systemPaused_ = false;
    double systemPauseLocation_ = 0.0;
    bool backgroundMusic_;
};

} // namespace KiteAudio
