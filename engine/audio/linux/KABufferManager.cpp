/*
 * Keeps one id per loaded path, held in the map while in use and on a free stack once released;
 * the stack is used up before a new number is taken. The sound engine does the loading and
 * unloading.
 */
#include "audio/linux/KABufferManager.h"

#include "audio/linux/KASoundEngine.h"

namespace KiteAudio {

KABufferManager::KABufferManager(KASoundEngine* engine) : _soundEngine(engine)
{
    _loadedBuffers.reserve(64);
}

int KABufferManager::bufferForFile(const std::string& filePath, bool create)
{
    const auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end())
        return found->second;
    if (!create)
        return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine && _soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // A failed load gives its id back. With 0 and 1 loaded, releasing 0 makes the next new file 0,
    // not 2.
    _freedBuffers.push_back(soundId);
    return -1;
}

void KABufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1)
        return;
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

} // namespace KiteAudio
