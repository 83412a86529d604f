/*
 * Holds one file path and a loop switch, and forwards playback calls to the shared audio engine.
 * The preload calls store their path and clear the loop switch; the play calls without arguments
 * then use both. Calls that take a path leave the stored state alone. Volume, pause-all and
 * stop-all act on the one engine, so they reach sounds of other components too. serialize sets all
 * this up from a scene record.
 */
#include "editor/ComAudio.h"

#include <new>

#include "audio/SimpleAudioEngine.h"
#include "editor/ComponentEntry.h"
#include "platform/FileUtils.h"

extern "C" {
extern const char kite_editor_keep_ComAudio;
const char kite_editor_keep_ComAudio = 0;
}

namespace studio {

namespace {

// The instance is fetched on each call and never stored, so no pointer is left over after end().
KiteAudio::SimpleAudioEngine* engine()
{
    return KiteAudio::SimpleAudioEngine::getInstance();
}

} // namespace

kite::ObjectFactory::TInfo ComAudio::Type("ComAudio", &ComAudio::createInstance);

ComAudio::ComAudio()
{
    _name = "KTComAudio";
}

ComAudio* ComAudio::create()
{
    return kite::ktCreate(new (std::nothrow) ComAudio(), [](ComAudio* audio) { return audio->init(); });
}

kite::Ref* ComAudio::createInstance()
{
    return create();
}

bool ComAudio::init()
{
    return true;
}

void ComAudio::onEnter() {}

void ComAudio::onExit()
{
    // Passing true asks the engine to release the music data too; the overload without arguments
    // passes false.
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool ComAudio::serialize(void* data)
{
    ComponentEntry entry;
    if (!entry.read(static_cast<const SerializeRecord*>(data), 4))
        return false;
    // This test comes before setName, so a refused record leaves the component unchanged.
    if (!entry.hasFile || !entry.hasPath || entry.resourceType != 0)
        return false;
    setName(entry.componentName);
    // The binary exporter writes sound-less audio entries; JSON ones without a file are broken.
    if (entry.path.empty())
        return !entry.json;
    const std::string fullPath = kite::FileUtils::getInstance()->fullPathForFilename(entry.path);
    if (entry.className == "KTBackgroundAudio") {
        preloadBackgroundMusic(fullPath.c_str());
        // This must follow the preload, which resets the switch. For a looping entry _loop goes to
        // false, then to true here, and playback starts with true; in the other order the music
        // would not loop.
        setLoop(entry.loop);
        engine()->playBackgroundMusic(fullPath.c_str(), _loop);
        return true;
    }
    if (entry.className == "KTComAudio") {
        // An effect is only made ready: it sounds when playEffect() is called. The entry's loop
        // switch is not taken over, so _loop stays false.
        preloadEffect(fullPath.c_str());
        return true;
    }
    // For a class name that matches neither case, a binary entry still succeeds while a JSON entry
    // fails.
    return !entry.json;
}

// Shuts down the engine shared by all audio components, not just this one's sound.
void ComAudio::end()
{
    KiteAudio::SimpleAudioEngine::end();
}

void ComAudio::preloadBackgroundMusic(const char* filePath)
{
    engine()->preloadBackgroundMusic(filePath);
    // Stored so that playBackgroundMusic() without arguments can find the file.
    setFile(filePath);
    setLoop(false);
}

void ComAudio::playBackgroundMusic()
{
    engine()->playBackgroundMusic(_filePath.c_str(), _loop);
}

void ComAudio::playBackgroundMusic(const char* filePath)
{
    engine()->playBackgroundMusic(filePath, false);
}

void ComAudio::playBackgroundMusic(const char* filePath, bool loop)
{
    engine()->playBackgroundMusic(filePath, loop);
}

void ComAudio::stopBackgroundMusic()
{
    engine()->stopBackgroundMusic(false);
}

void ComAudio::stopBackgroundMusic(bool releaseData)
{
    engine()->stopBackgroundMusic(releaseData);
}

void ComAudio::pauseBackgroundMusic()
{
    engine()->pauseBackgroundMusic();
}

void ComAudio::resumeBackgroundMusic()
{
    engine()->resumeBackgroundMusic();
}

void ComAudio::rewindBackgroundMusic()
{
    engine()->rewindBackgroundMusic();
}

bool ComAudio::willPlayBackgroundMusic()
{
    return engine()->willPlayBackgroundMusic();
}

bool ComAudio::isBackgroundMusicPlaying()
{
    return engine()->isBackgroundMusicPlaying();
}

float ComAudio::getBackgroundMusicVolume()
{
    return engine()->getBackgroundMusicVolume();
}

void ComAudio::setBackgroundMusicVolume(float volume)
{
    engine()->setBackgroundMusicVolume(volume);
}

float ComAudio::getEffectsVolume()
{
    return engine()->getEffectsVolume();
}

void ComAudio::setEffectsVolume(float volume)
{
    engine()->setEffectsVolume(volume);
}

// Music and effects share the one stored path, so this plays whichever file was set or preloaded
// last. The returned number identifies the sound for pauseEffect, resumeEffect and stopEffect.
unsigned int ComAudio::playEffect()
{
    return engine()->playEffect(_filePath.c_str(), _loop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* filePath)
{
    return engine()->playEffect(filePath, false, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* filePath, bool loop)
{
    return engine()->playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

void ComAudio::pauseEffect(unsigned int soundId)
{
    engine()->pauseEffect(soundId);
}

void ComAudio::pauseAllEffects()
{
    engine()->pauseAllEffects();
}

void ComAudio::resumeEffect(unsigned int soundId)
{
    engine()->resumeEffect(soundId);
}

void ComAudio::resumeAllEffects()
{
    engine()->resumeAllEffects();
}

void ComAudio::stopEffect(unsigned int soundId)
{
    engine()->stopEffect(soundId);
}

void ComAudio::stopAllEffects()
{
    engine()->stopAllEffects();
}

void ComAudio::preloadEffect(const char* filePath)
{
    engine()->preloadEffect(filePath);
    setFile(filePath);
    setLoop(false);
}

// The stored path is not cleared, so playEffect() still names this file if it was the one
// preloaded.
void ComAudio::unloadEffect(const char* filePath)
{
    engine()->unloadEffect(filePath);
}

} // namespace studio
