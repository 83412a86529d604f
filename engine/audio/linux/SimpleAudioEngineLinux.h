#pragma once

#include <string>

namespace KiteAudio {

class KAAudioManager;
class KABufferManager;
class KASoundEngine;
class KASoundSource;

// The platform side of the simple audio engine: the shared audio manager with its sound engine,
// and the buffer manager that maps effect files to buffers. One instance, made on first use and
// torn down by end(); a later use builds a fresh stack. Main thread.
class SimpleAudioEngineLinux
{
public:
    static SimpleAudioEngineLinux* sharedEngine();
    // The shared engine when it exists.
    static SimpleAudioEngineLinux* peekSharedEngine();
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    // Loops.
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // The source name playing the effect, or KA_PLAY_MUTED / KA_PLAY_NO_SOURCE.
    unsigned int playEffect(const std::string& filePath, bool loop);
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const { return _mute; }
    void setMute(bool muteValue);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabledValue);

    // An autoreleased handle on a source holding the file, or null.
    KASoundSource* soundSourceForFile(const std::string& filePath);

    KAAudioManager* audioManager() const;
    KASoundEngine* soundEngine() const;
    KABufferManager* bufferManager() const;

private:
    SimpleAudioEngineLinux();
    ~SimpleAudioEngineLinux();

    bool _mute = false;
    bool _enabled = true;
};

} // namespace KiteAudio
