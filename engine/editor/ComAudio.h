#pragma once

#include <string>

#include "2d/Component.h"
#include "base/ObjectFactory.h"

namespace studio {

// A background-music or sound-effect file of a scene object, played through the simple audio
// engine. Removing any audio component stops the music and every effect, whoever started them.
class ComAudio : public kite::Component
{
public:
    ComAudio();
    static ComAudio* create();
    static kite::Ref* createInstance();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    // Takes a SerializeRecord. A background-music entry starts playing at once.
    bool serialize(void* record) override;

    void end();
    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic();
    void playBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void stopBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect();
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect(const char* filePath, bool loop);
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);

    void setFile(const char* filePath) { _filePath = filePath ? filePath : ""; }
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

    static kite::ObjectFactory::TInfo Type;

protected:
    ~ComAudio() override = default;

private:
    std::string _filePath;
    bool _loop = false;
};

} // namespace studio
