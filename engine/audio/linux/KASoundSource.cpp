#include "audio/linux/KASoundSource.h"

#include <AL/alc.h>

#include "audio/linux/KASoundEngine.h"
#include "audio/linux/NotificationHub.h"

namespace KiteAudio {

KASoundSource::KASoundSource(ALuint sourceId, int sourceIndex, KASoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine)
{
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    lastError_ = alGetError();
}

KASoundSource::~KASoundSource()
{
    if (_engine)
        _engine->_soundSourcePreRelease(_sourceIndex);
}

void KASoundSource::setPitch(float pitch)
{
    alSourcef(_sourceId, AL_PITCH, pitch);
    lastError_ = alGetError();
}

float KASoundSource::pitch()
{
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    lastError_ = alGetError();
    return value;
}

void KASoundSource::setPan(float pan)
{
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    lastError_ = alGetError();
}

float KASoundSource::pan()
{
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    lastError_ = alGetError();
    return x;
}

void KASoundSource::setLooping(bool looping)
{
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    lastError_ = alGetError();
}

bool KASoundSource::looping()
{
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    lastError_ = alGetError();
    return value == AL_TRUE;
}

void KASoundSource::setGain(float gain)
{
    if (mute_) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    lastError_ = alGetError();
}

float KASoundSource::gain()
{
    if (mute_)
        return _preMuteGain;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    lastError_ = alGetError();
    return value;
}

bool KASoundSource::isPlaying()
{
    ALint state = AL_STOPPED;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    lastError_ = alGetError();
    return state == AL_PLAYING;
}

bool KASoundSource::play()
{
    if (!enabled_)
        return false;
    alGetError();
    alSourcePlay(_sourceId);
    lastError_ = alGetError();
    if (lastError_ == AL_NO_ERROR)
        return true;
    if (!alcGetCurrentContext())
        NotificationHub::getInstance()->post(kBadAlContextNotification);
    return false;
}

bool KASoundSource::stop()
{
    alSourceStop(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool KASoundSource::pause()
{
    alSourcePause(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool KASoundSource::rewind()
{
    alSourceRewind(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

void KASoundSource::setSoundId(int soundId)
{
    if (_engine && _engine->_attachBuffer(_sourceIndex, soundId))
        _soundId = soundId;
    lastError_ = alGetError();
}

float KASoundSource::durationInSeconds()
{
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void KASoundSource::setMute(bool muteValue)
{
    if (muteValue == mute_)
        return;
    if (muteValue) {
        _preMuteGain = gain();
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        lastError_ = alGetError();
        mute_ = true;
    } else {
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void KASoundSource::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_)
        return;
    enabled_ = enabledValue;
    if (!enabledValue)
        stop();
}

} // namespace KiteAudio
