/*
 * Forwards music and effect calls to an audio manager, a sound engine and a buffer manager held in
 * file-level pointers. Music goes to the manager or its music source; effects go to the sound
 * engine, after the buffer manager has turned the file path into a buffer id. sharedEngine()
 * builds the stack and end() takes it apart. The forwarding methods test their pointer first, so
 * without audio they do nothing or return a neutral value.
 */
#include "audio/linux/SimpleAudioEngineLinux.h"

#include <mutex>
#include <new>

#include "audio/linux/KAAudioManager.h"
#include "audio/linux/KABufferManager.h"
#include "audio/linux/KALongAudioSource.h"
#include "audio/linux/KASoundEngine.h"
#include "audio/linux/KASoundSource.h"

namespace KiteAudio {

namespace {

// Covers making the shared engine and taking it away. The forwarding methods read the pointers
// below without it and rely on the main-thread rule.
std::mutex s_classLock;
SimpleAudioEngineLinux* s_sharedEngine = nullptr;
KAAudioManager* s_audioManager = nullptr;
KASoundEngine* s_soundEngine = nullptr;
KABufferManager* s_bufferManager = nullptr;

} // namespace

// The constructor runs with the lock held, so nothing it reaches may call sharedEngine() or
// peekSharedEngine(): the mutex is not recursive. A failed allocation leaves null, and the next
// call tries again.
SimpleAudioEngineLinux* SimpleAudioEngineLinux::sharedEngine()
{
    std::lock_guard<std::mutex> guard(s_classLock);
    if (!s_sharedEngine)
        s_sharedEngine = new (std::nothrow) SimpleAudioEngineLinux();
    return s_sharedEngine;
}

// Does not build anything, so a caller can ask about the engine without starting audio.
SimpleAudioEngineLinux* SimpleAudioEngineLinux::peekSharedEngine()
{
    std::lock_guard<std::mutex> guard(s_classLock);
    return s_sharedEngine;
}

// The order counts: the sound engine comes from the manager, and the buffer manager is handed that
// engine, which is null when there is no manager.
SimpleAudioEngineLinux::SimpleAudioEngineLinux()
{
    s_audioManager = KAAudioManager::sharedManager();
    s_soundEngine = s_audioManager ? s_audioManager->soundEngine() : nullptr;
    s_bufferManager = new (std::nothrow) KABufferManager(s_soundEngine);
    _mute = false;
    _enabled = true;
}

// Frees nothing itself. end() deletes the buffer manager, and the other two pointers belong to
// KAAudioManager's side.
SimpleAudioEngineLinux::~SimpleAudioEngineLinux()
{
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    s_bufferManager = nullptr;
}

// The engine is unhooked under the lock and torn down outside it, so code reached from the
// teardown may call peekSharedEngine(), which by then returns null. Before first use, or on a
// second call, both local pointers are null and deleting them does nothing; KAAudioManager::end()
// is still called.
void SimpleAudioEngineLinux::end()
{
    SimpleAudioEngineLinux* engine;
    KABufferManager* buffers;
    {
        std::lock_guard<std::mutex> guard(s_classLock);
        engine = s_sharedEngine;
        buffers = s_bufferManager;
        s_sharedEngine = nullptr;
    }
    s_audioManager = nullptr;
    // The buffer manager only maps names; the sound engine it loaded into goes with the manager.
    KAAudioManager::end();
    s_soundEngine = nullptr;
    delete buffers;
    s_bufferManager = nullptr;
    delete engine;
}

KAAudioManager* SimpleAudioEngineLinux::audioManager() const
{
    return s_audioManager;
}

KASoundEngine* SimpleAudioEngineLinux::soundEngine() const
{
    return s_soundEngine;
}

KABufferManager* SimpleAudioEngineLinux::bufferManager() const
{
    return s_bufferManager;
}

// ---- music ----

void SimpleAudioEngineLinux::preloadBackgroundMusic(const std::string& filePath)
{
    if (s_audioManager)
        s_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngineLinux::playBackgroundMusic(const std::string& filePath)
{
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngineLinux::playBackgroundMusic(const std::string& filePath, bool loop)
{
    if (s_audioManager)
        s_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngineLinux::stopBackgroundMusic()
{
    if (s_audioManager)
        s_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngineLinux::pauseBackgroundMusic()
{
    if (s_audioManager)
        s_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngineLinux::resumeBackgroundMusic()
{
    if (s_audioManager)
        s_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngineLinux::rewindBackgroundMusic()
{
    if (s_audioManager)
        s_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngineLinux::isBackgroundMusicPlaying()
{
    return s_audioManager && s_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngineLinux::willPlayBackgroundMusic()
{
    return s_audioManager && s_audioManager->willPlayBackgroundMusic();
}

// The volume is kept by the music source, not here. Without a manager or a source this reads 0.
float SimpleAudioEngineLinux::backgroundMusicVolume()
{
    KALongAudioSource* music = s_audioManager ? s_audioManager->backgroundMusic() : nullptr;
    return music ? music->volume() : 0.0f;
}

void SimpleAudioEngineLinux::setBackgroundMusicVolume(float volume)
{
    KALongAudioSource* music = s_audioManager ? s_audioManager->backgroundMusic() : nullptr;
    // With no music source the value is dropped, not stored for a later one.
    if (music)
        music->setVolume(volume);
}

// ---- effects ----

float SimpleAudioEngineLinux::effectsVolume()
{
    return s_soundEngine ? s_soundEngine->masterGain() : 0.0f;
}

void SimpleAudioEngineLinux::setEffectsVolume(float volume)
{
    // The master gain is separate from the gain argument of playEffect(), which goes along with a
    // single play.
    if (s_soundEngine)
        s_soundEngine->setMasterGain(volume);
}

unsigned int SimpleAudioEngineLinux::playEffect(const std::string& filePath, bool loop)
{
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngineLinux::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                                float gain)
{
    if (!s_bufferManager || !s_soundEngine)
        return KA_PLAY_MUTED;
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    // -1 means there is no buffer for the file. The caller gets the same KA_PLAY_MUTED as when the
    // sound engine is missing, so the two cases look alike from outside.
    if (soundId == -1)
        return KA_PLAY_MUTED;
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// soundId is the value playEffect() returned, not the buffer id that playEffect() and
// soundSourceForFile() hold in a local of the same name. The same goes for pauseEffect() and
// resumeEffect().
void SimpleAudioEngineLinux::stopEffect(unsigned int soundId)
{
    if (s_soundEngine)
        s_soundEngine->stopSound(soundId);
}

void SimpleAudioEngineLinux::pauseEffect(unsigned int soundId)
{
    if (s_soundEngine)
        s_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngineLinux::resumeEffect(unsigned int soundId)
{
    if (s_soundEngine)
        s_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngineLinux::stopAllEffects()
{
    if (s_soundEngine)
        s_soundEngine->stopAllSounds();
}

void SimpleAudioEngineLinux::pauseAllEffects()
{
    if (s_soundEngine)
        s_soundEngine->pauseAllSounds();
}

void SimpleAudioEngineLinux::resumeAllEffects()
{
    if (s_soundEngine)
        s_soundEngine->resumeAllSounds();
}

void SimpleAudioEngineLinux::preloadEffect(const std::string& filePath)
{
    // The id is ignored, so a failure does not show here; playEffect() asks for the same file
    // again and reports it then.
    if (s_bufferManager)
        s_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngineLinux::unloadEffect(const std::string& filePath)
{
    if (s_bufferManager)
        s_bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngineLinux::setMute(bool muteValue)
{
    // Only a change reaches the manager. _mute starts false, so setMute(false) on a fresh engine
    // sends nothing. The value is stored even without a manager, and mute() reports it.
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    if (s_audioManager)
        s_audioManager->setMute(muteValue);
}

void SimpleAudioEngineLinux::setEnabled(bool enabledValue)
{
    // Works like setMute(), but starts from true: setEnabled(true) on a fresh engine sends
    // nothing.
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    if (s_audioManager)
        s_audioManager->setEnabled(enabledValue);
}

KASoundSource* SimpleAudioEngineLinux::soundSourceForFile(const std::string& filePath)
{
    if (!s_bufferManager || !s_soundEngine)
        return nullptr;
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return nullptr;
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace KiteAudio
