/*
 * Plays one long file at a time through a player that is replaced when the path changes, while
 * volume, mute, loop count and the enabled flag are kept here, the first three being applied again
 * after a load. The pause and stop flags record what was asked for independently of the player,
 * which can be null. The end of playback travels from the player through
 * audioPlayerDidFinishPlaying to this object's delegate.
 */
#include "audio/linux/KALongAudioSource.h"

#include <new>

#include "audio/linux/KAAudioManager.h"
#include "audio/linux/KAUtilities.h"

namespace KiteAudio {

KALongAudioSource::KALongAudioSource(bool backgroundMusic) : _backgroundMusic(backgroundMusic) {}

KALongAudioSource* KALongAudioSource::create(bool backgroundMusic)
{
    return new (std::nothrow) KALongAudioSource(backgroundMusic);
}

KALongAudioSource::~KALongAudioSource() = default;

void KALongAudioSource::load(const std::string& path)
{
    // The same path keeps the existing player, so the file is not opened again and the delegate
    // gets no file-change call.
    if (_state == kStateLoaded && path == _audioSourceFilePath) {
        pause();
        rewind();
    } else {
        if (_state == kStateLoaded) {
            _audioSourceFilePath.clear();
            _audioSourcePlayer.reset();
        }
        _audioSourceFilePath = path;
        std::string error;
        _audioSourcePlayer =
            LongAudioPlayer::createWithContentsOfFile(KAUtilities::fullPathFromRelativePath(path), &error);
        if (_audioSourcePlayer) {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            if (_delegate)
                _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    if (_audioSourcePlayer) {
        // A muted channel stays silent with its new file.
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    _state = kStateLoaded;
}

void KALongAudioSource::play()
{
    // A refused play leaves the flags as they were, including _systemPaused.
    if (!_enabled)
        return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer)
        _audioSourcePlayer->play();
}

void KALongAudioSource::stop()
{
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer)
        _audioSourcePlayer->stop();
}

void KALongAudioSource::pause()
{
    _paused = true;
    if (_audioSourcePlayer)
        _audioSourcePlayer->pause();
}

void KALongAudioSource::rewind()
{
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void KALongAudioSource::resume()
{
    // After stop(), resuming does nothing until play() or rewind() clears _stopped.
    if (_stopped)
        return;
    _paused = false;
    if (_audioSourcePlayer)
        _audioSourcePlayer->play();
}

bool KALongAudioSource::isPlaying() const
{
    if (_state == kStateUnloaded)
        return false;
    // The state is loaded even when no player could be made, so the pointer is tested as well.
    return _audioSourcePlayer && _audioSourcePlayer->isPlaying();
}

void KALongAudioSource::setVolume(float volume)
{
    _volume = volume;
    // While muted, the value is only stored: setting 0.4 leaves the player at 0, and
    // setMute(false) then applies 0.4.
    if (_state == kStateLoaded && !_mute && _audioSourcePlayer)
        _audioSourcePlayer->setVolume(volume);
}

void KALongAudioSource::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    if (_audioSourcePlayer)
        _audioSourcePlayer->setVolume(muteValue ? 0.0f : _volume);
    _mute = muteValue;
}

void KALongAudioSource::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    if (!enabledValue && _audioSourcePlayer) {
        _audioSourcePlayer->pause();
        _audioSourcePlayer->setCurrentTime(0.0);
    }
}

void KALongAudioSource::setNumberOfLoops(int loops)
{
    if (_audioSourcePlayer)
        _audioSourcePlayer->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void KALongAudioSource::audioPlayerDidFinishPlaying(LongAudioPlayer*, bool)
{
    if (_delegate)
        _delegate->cdAudioSourceDidFinishPlaying(this);
}

void KALongAudioSource::audioPlayerBeginInterruption(LongAudioPlayer*) {}

void KALongAudioSource::audioPlayerEndInterruption(LongAudioPlayer*)
{
    // Peeking avoids creating a manager just because an interruption ended. Background music stays
    // silent if the manager's mode forbids it; another channel, or one without a manager, plays
    // on.
    KAAudioManager* manager = KAAudioManager::peekSharedManager();
    if (_backgroundMusic && manager && !manager->willPlayBackgroundMusic())
        return;
    if (_audioSourcePlayer)
        _audioSourcePlayer->play();
}

} // namespace KiteAudio
