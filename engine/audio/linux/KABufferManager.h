#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace KiteAudio {

class KASoundEngine;

// Maps effect files (full paths) to the sound engine's buffer ids, loading on demand and reusing
// released ids, last released first. Main thread.
class KABufferManager
{
public:
    explicit KABufferManager(KASoundEngine* engine);

    // The file's buffer id; with create, loads it into a new id when absent. -1 when absent and
    // not created, or when the load fails.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer (stopping its sources) and frees its id.
    void releaseBufferForFile(const std::string& filePath);

    int loadedCount() const { return static_cast<int>(_loadedBuffers.size()); }

private:
    KASoundEngine* _soundEngine; // not retained
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    int _nextBufferId = 0;
};

} // namespace KiteAudio
