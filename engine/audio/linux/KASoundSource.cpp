/*
 * Drives one OpenAL source. The operations call OpenAL directly and then move the pending error
 * into _lastError, so it tells of the latest call that fetched an error. Mute and enable live in
 * the handle: mute parks the gain in _preMuteGain, and enable gates play(). Buffer changes,
 * durations and the release of the slot go through the engine.
 */
#include "audio/linux/KASoundSource.h"

#include <AL/alc.h>

#include "audio/linux/KASoundEngine.h"
#include "audio/linux/NotificationHub.h"

namespace KiteAudio {

KASoundSource::KASoundSource(ALuint sourceId, int sourceIndex, KASoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine)
{
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    _lastError = alGetError();
}

KASoundSource::~KASoundSource()
{
    if (_engine)
        _engine->_soundSourcePreRelease(_sourceIndex);
}

void KASoundSource::setPitch(float pitch)
{
    alSourcef(_sourceId, AL_PITCH, pitch);
    _lastError = alGetError();
}

float KASoundSource::pitch()
{
    // A refused query leaves the variable untouched, so the caller gets 0 and only lastError()
    // tells it from a real value.
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    _lastError = alGetError();
    return value;
}

void KASoundSource::setPan(float pan)
{
    // With OpenAL's default listener, x = -1 lies to the left and x = 1 to the right. OpenAL
    // positions mono buffers only, so pan does not move a stereo sound.
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    _lastError = alGetError();
}

float KASoundSource::pan()
{
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    _lastError = alGetError();
    return x;
}

void KASoundSource::setLooping(bool looping)
{
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    _lastError = alGetError();
}

bool KASoundSource::looping()
{
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    _lastError = alGetError();
    return value == AL_TRUE;
}

void KASoundSource::setGain(float gain)
{
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    _lastError = alGetError();
}

float KASoundSource::gain()
{
    if (_mute)
        return _preMuteGain;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    _lastError = alGetError();
    return value;
}

bool KASoundSource::isPlaying()
{
    ALint state = AL_STOPPED;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    _lastError = alGetError();
    return state == AL_PLAYING;
}

bool KASoundSource::play()
{
    if (!_enabled)
        return false;
    // Drops an older pending error, so that what is read below belongs to alSourcePlay.
    alGetError();
    alSourcePlay(_sourceId);
    _lastError = alGetError();
    if (_lastError == AL_NO_ERROR)
        return true;
    if (!alcGetCurrentContext())
        NotificationHub::getInstance()->post(kBadAlContextNotification);
    return false;
}

bool KASoundSource::stop()
{
    alSourceStop(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool KASoundSource::pause()
{
    alSourcePause(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool KASoundSource::rewind()
{
    alSourceRewind(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

void KASoundSource::setSoundId(int soundId)
{
    // The old id stays when the attach fails, so soundId() keeps naming the last buffer attached.
    if (_engine && _engine->_attachBuffer(_sourceIndex, soundId))
        _soundId = soundId;
    _lastError = alGetError();
}

float KASoundSource::durationInSeconds()
{
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void KASoundSource::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    if (muteValue) {
        // Read while _mute is still false, since gain() answers from _preMuteGain once it is set.
        // A gain of 0.8 is kept here and comes back on unmute.
        _preMuteGain = gain();
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        _lastError = alGetError();
        _mute = true;
    } else {
        // Cleared first, or setGain would only store the value again and leave the source silent.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void KASoundSource::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    if (!enabledValue)
        stop();
}

} // namespace KiteAudio
