#pragma once

namespace KiteAudio {

// The fire-and-forget sound interface: one background-music track and any number of short
// effects. File names resolve through the file utilities' search paths. Effect ids are the
// sources playing them, or 0xFEEDBAB (nothing played: missing file, sound off) and 0xFEEDFAC
// (no source free). Without a sound device everything carries on silent. Main thread.
class SimpleAudioEngine
{
public:
    static SimpleAudioEngine* getInstance();
    // Deletes the instance and tears the whole audio stack down; the next use builds a new one.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag is ignored.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to [0, 1].
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    // Clamped to [0, 1].
    virtual void setEffectsVolume(float volume);
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
    virtual ~SimpleAudioEngine();
};

} // namespace KiteAudio
