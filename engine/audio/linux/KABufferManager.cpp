#include "audio/linux/KABufferManager.h"

#include "audio/linux/KASoundEngine.h"

namespace KiteAudio {

KABufferManager::KABufferManager(KASoundEngine* engine) : soundEngine(engine)
{
    loadedBuffers.reserve(64);
}

int KABufferManager::bufferForFile(const std::string& filePath, bool create)
{
    const auto found = loadedBuffers.find(filePath);
    if (found != loadedBuffers.end())
        return found->second;
    if (!create)
        return -1;
    int soundId;
    if (!freedBuffers.empty()) {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        soundId = nextBufferId++;
    }
    if (soundEngine && soundEngine->loadBuffer(soundId, filePath)) {
        loadedBuffers[filePath] = soundId;
        return soundId;
    }
    freedBuffers.push_back(soundId);
    return -1;
}

void KABufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1)
        return;
    soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(filePath);
    freedBuffers.push_back(soundId);
}

} // namespace KiteAudio
