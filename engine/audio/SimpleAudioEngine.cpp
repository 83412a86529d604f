/*
 * Forwards the portable sound calls to the Linux engine. A call that names a file first turns the
 * name into a full path, and one that sets a volume limits it to the unit range. The platform
 * engine is then looked up and tested for null, so without one a call does nothing or returns a
 * fallback. The only state held here is the instance pointer, which end() clears while it also
 * ends the platform engine.
 */
#include "audio/SimpleAudioEngine.h"

#include <algorithm>
#include <new>
#include <string>

#include "audio/linux/SimpleAudioEngineLinux.h"
#include "platform/FileUtils.h"

namespace KiteAudio {

namespace {

// Owned here: built on first use by getInstance() and deleted by end(). No lock guards it.
SimpleAudioEngine* s_pEngine = nullptr;

// Resolved through the search paths; a name found nowhere goes on unchanged and fails to load.
std::string fullPath(const char* filePath)
{
    // Building a std::string from a null pointer is undefined, so null becomes the empty name.
    const std::string name = filePath ? filePath : "";
    kite::FileUtils* files = kite::FileUtils::getInstance();
    if (!files)
        return name;
    const std::string full = files->fullPathForFilename(name);
    return full.empty() ? name : full;
}

SimpleAudioEngineLinux* platform()
{
    // Asked for on every call and not stored, so no stale pointer to the platform engine outlives
    // end().
    return SimpleAudioEngineLinux::sharedEngine();
}

float clampUnit(float value)
{
    // 1.7 gives 1.0 and -0.2 gives 0.0. With this argument order a NaN fails the comparison in
    // std::min and comes out as 1.0.
    return std::max(0.0f, std::min(1.0f, value));
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    // If the allocation fails the caller gets null, and the next call tries again.
    if (!s_pEngine)
        s_pEngine = new (std::nothrow) SimpleAudioEngine();
    return s_pEngine;
}

void SimpleAudioEngine::end()
{
    delete s_pEngine;
    // Cleared so that getInstance() builds a new object; pointers that callers kept from before
    // are dangling now.
    s_pEngine = nullptr;
    // Runs even when no instance was ever made.
    SimpleAudioEngineLinux::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    const std::string path = fullPath(filePath);
    if (SimpleAudioEngineLinux* engine = platform())
        engine->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    const std::string path = fullPath(filePath);
    if (SimpleAudioEngineLinux* engine = platform())
        engine->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    SimpleAudioEngineLinux* engine = platform();
    return engine && engine->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    SimpleAudioEngineLinux* engine = platform();
    return engine && engine->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    SimpleAudioEngineLinux* engine = platform();
    // Without a platform engine the answer is 0.0, which a caller cannot tell from a volume set to
    // zero.
    return engine ? engine->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->setBackgroundMusicVolume(clampUnit(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    SimpleAudioEngineLinux* engine = platform();
    return engine ? engine->effectsVolume() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->setEffectsVolume(clampUnit(volume));
}

// Unlike the two volume setters, pitch, pan and gain are passed on without clamping.
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    const std::string path = fullPath(filePath);
    SimpleAudioEngineLinux* engine = platform();
    // Without a platform engine the caller gets the same id as for a sound that did not play.
    return engine ? engine->playEffect(path, loop, pitch, pan, gain) : 0xFEEDBABu;
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (SimpleAudioEngineLinux* engine = platform())
        engine->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    const std::string path = fullPath(filePath);
    if (SimpleAudioEngineLinux* engine = platform())
        engine->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // Resolved the same way as in preloadEffect(), so a name leads to the same path as long as the
    // search paths have not changed in between.
    const std::string path = fullPath(filePath);
    if (SimpleAudioEngineLinux* engine = platform())
        engine->unloadEffect(path);
}

} // namespace KiteAudio
