#include "audio/linux/KALongAudioSource.h"

#include <new>

#include "audio/linux/KAAudioManager.h"
#include "audio/linux/KAUtilities.h"

namespace KiteAudio {

KALongAudioSource::KALongAudioSource(bool backgroundMusic) : backgroundMusic_(backgroundMusic) {}

KALongAudioSource* KALongAudioSource::create(bool backgroundMusic)
{
    return new (std::nothrow) KALongAudioSource(backgroundMusic);
}

KALongAudioSource::~KALongAudioSource() = default;

void KALongAudioSource::load(const std::string& path)
{
    if (state_ == kStateLoaded && path == audioSourceFilePath_) {
        pause();
        rewind();
    } else {
        if (state_ == kStateLoaded) {
            audioSourceFilePath_.clear();
            audioSourcePlayer_.reset();
        }
        audioSourceFilePath_ = path;
        std::string error;
        audioSourcePlayer_ =
            LongAudioPlayer::createWithContentsOfFile(KAUtilities::fullPathFromRelativePath(path), &error);
        if (audioSourcePlayer_) {
            audioSourcePlayer_->prepareToPlay();
            audioSourcePlayer_->setDelegate(this);
            if (delegate_)
                delegate_->cdAudioSourceFileDidChange(this);
        }
    }
    if (audioSourcePlayer_) {
        // A muted channel stays silent with its new file.
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    state_ = kStateLoaded;
}

void KALongAudioSource::play()
{
    if (!enabled_)
        return;
    systemPaused_ = false;
    paused_ = false;
    stopped_ = false;
    if (audioSourcePlayer_)
        audioSourcePlayer_->play();
}

void KALongAudioSource::stop()
{
    paused_ = false;
    stopped_ = true;
    if (audioSourcePlayer_)
        audioSourcePlayer_->stop();
}

void KALongAudioSource::pause()
{
    paused_ = true;
    if (audioSourcePlayer_)
        audioSourcePlayer_->pause();
}

void KALongAudioSource::rewind()
{
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setCurrentTime(0.0);
        audioSourcePlayer_->play();
    }
    stopped_ = false;
}

void KALongAudioSource::resume()
{
    if (stopped_)
        return;
    paused_ = false;
    if (audioSourcePlayer_)
        audioSourcePlayer_->play();
}

bool KALongAudioSource::isPlaying() const
{
    if (state_ == kStateUnloaded)
        return false;
    return audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

void KALongAudioSource::setVolume(float volume)
{
    volume_ = volume;
    if (state_ == kStateLoaded && !mute_ && audioSourcePlayer_)
        audioSourcePlayer_->setVolume(volume);
}

void KALongAudioSource::setMute(bool muteValue)
{
    if (muteValue == mute_)
        return;
    if (audioSourcePlayer_)
        audioSourcePlayer_->setVolume(muteValue ? 0.0f : volume_);
    mute_ = muteValue;
}

void KALongAudioSource::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_)
        return;
    enabled_ = enabledValue;
    if (!enabledValue && audioSourcePlayer_) {
        audioSourcePlayer_->pause();
        audioSourcePlayer_->setCurrentTime(0.0);
    }
}

void KALongAudioSource::setNumberOfLoops(int loops)
{
    if (audioSourcePlayer_)
        audioSourcePlayer_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

void KALongAudioSource::audioPlayerDidFinishPlaying(LongAudioPlayer*, bool)
{
    if (delegate_)
        delegate_->cdAudioSourceDidFinishPlaying(this);
}

void KALongAudioSource::audioPlayerBeginInterruption(LongAudioPlayer*) {}

void KALongAudioSource::audioPlayerEndInterruption(LongAudioPlayer*)
{
    KAAudioManager* manager = KAAudioManager::peekSharedManager();
    if (backgroundMusic_ && manager && !manager->willPlayBackgroundMusic())
        return;
    if (audioSourcePlayer_)
        audioSourcePlayer_->play();
}

} // namespace KiteAudio
