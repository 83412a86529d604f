#pragma once

#include <AL/al.h>

#include "audio/linux/KAAudioInterruptProtocol.h"

namespace KiteAudio {

class KASoundEngine;

// A handle on one source of the sound engine, which keeps the source's slot locked (never
// handed out by the groups) while the handle lives. Made by KASoundEngine::soundSourceForSound;
// the engine must outlive it. Every operation records OpenAL's error in lastError.
class KASoundSource : public KAAudioInterruptProtocol
{
public:
    ~KASoundSource() override;

    void setPitch(float pitch);
    float pitch();
    // The source's position (pan, 0, 0).
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    // While muted the gain is kept for the unmute.
    void setGain(float gain);
    float gain();
    bool isPlaying();

    // False when disabled or when OpenAL refuses.
    bool play();
    bool stop();
    bool pause();
    bool rewind();

    // Attaches another buffer of the engine.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds();

    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }
    ALenum lastError() const { return _lastError; }

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabledValue) override;

private:
    friend class KASoundEngine;
    KASoundSource(ALuint sourceId, int sourceIndex, KASoundEngine* engine);
    void _setSoundIdAttached(int soundId) { _soundId = soundId; }

    ALuint _sourceId;
    int _sourceIndex;
    int _soundId = -1;
    KASoundEngine* _engine;
    bool _enabled = true;
    bool _mute = false;
    float _preMuteGain = 1.0f;
    ALenum _lastError = AL_NO_ERROR;
};

} // namespace KiteAudio
