#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace kite {
class Scheduler;
}

namespace studio {

class AnimationData;
class ArmatureData;
class ArmatureDataManager;
class TextureData;

// Positions in armature files are multiplied by this while decoding; nothing changes it.
constexpr float s_PositionReadScale = 1.0f;

// The decoder an armature file needs, by its extension.
enum class ArmatureFileKind
{
    XmlFile = 0,
    JsonFile = 1,
    BinaryFile = 2
};

// Loads armature files into ArmatureDataManager, each file once: at once on the calling thread, or
// decoded on a worker thread and finished on the main thread by a step that runs every frame, which
// registers sprite sheets and reports progress.
class DataReaderHelper : protected kite::Ref
{
public:
    // A progress callback: a member function of the target taking the batch's progress, 0 to 1.
    using ProgressSelector = void (kite::Ref::*)(float);

    // One asynchronous request, owned by the reader until the step that finishes it.
    struct AsyncStruct
    {
        std::string filePath;
        std::string fileContent;
        ArmatureFileKind fileKind = ArmatureFileKind::XmlFile;
        std::string basePath;
        // Retained while the request lives.
        kite::Ref* target = nullptr;
        ProgressSelector selector = nullptr;
        // The manager's flag when the request was made.
        bool autoLoadSpriteFile = false;
        std::string imagePath;
        std::string plistPath;
    };

    // The decoding context every decoder receives.
    struct DataInfo
    {
        // The request being decoded on the worker; null on the synchronous path.
        AsyncStruct* request = nullptr;
        // Sheet names (without extension) to register on the main thread after an asynchronous load.
        std::queue<std::string> configFileQueue;
        float contentScale = 1.0f;
        std::string filePath;
        std::string basePath;
        float xmlVersion = 0.0f;
        float dataVersion = 0.0f;
    };

    static DataReaderHelper* getInstance();
    // Stops the worker and drops what is still pending: queued requests and decoded results are
    // freed and their targets released without a call, and the per-frame step is unscheduled. From
    // inside a progress call too: the step that makes it holds the reader until its calls are over.
    static void purge();

    // Directory part of a path, up to and including its last '/'; empty without one.
    static std::string basePathOf(const std::string& filePath);
    // From the last '.' on, the dot included; empty without one.
    static std::string extensionOf(const std::string& filePath);

    void addDataFromFile(const std::string& filePath);
    // A file already on its way is not read again: its later askers are called with the progress
    // its own request reports, when that request finishes.
    void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath, const std::string& filePath,
                              kite::Ref* target, ProgressSelector selector);
    // Forgets that the file was loaded (its last mention), so the next load decodes it again.
    void removeConfigFile(const std::string& configFile);

    // The decoders. Each adds what it reads to the manager through handOver().
    static void addDataFromCache(const std::string& content, DataInfo* dataInfo);
    static void addDataFromJsonCache(const std::string& content, DataInfo* dataInfo);
    // Reads the container in place (its "null" texts are blanked), hence the mutable content.
    static void addDataFromBinaryCache(std::string& content, DataInfo* dataInfo);

    // Adds a decoded record to the manager under its name on behalf of dataInfo's file and releases
    // the decoder's reference. On the worker both happen under the manager's lock, so the main
    // thread never sees a record whose count the worker still changes.
    static void handOver(DataInfo* dataInfo, ArmatureData* record);
    static void handOver(DataInfo* dataInfo, AnimationData* record);
    static void handOver(DataInfo* dataInfo, TextureData* record);

    // The parent name of each bone of the manager's armature of that name; false when there is
    // none. A copy, so a decoder on the worker never reads a record the main thread may remove.
    static bool boneParentsOf(const std::string& armatureName, std::unordered_map<std::string, std::string>* parents);

    // The loaded-file list, in loading order.
    static const std::vector<std::string>& getConfigFileList();

protected:
    DataReaderHelper() = default;
    ~DataReaderHelper() override;

    void loadData();
    void addDataAsyncCallBack(float dt);

    static void decode(ArmatureFileKind kind, std::string& content, DataInfo* dataInfo);
    void readFile(const std::string& filePath, std::string* content);
    void scheduleStep();
    void unscheduleStep();
    // What the destructor does, for purge to do at once while a step still holds the reader.
    void stop();

    // An asker of a file whose request is still pending; the target is retained.
    struct Waiter
    {
        kite::Ref* target = nullptr;
        ProgressSelector selector = nullptr;
    };
    // The requests of one path not finished yet, and who asked for the path again meanwhile.
    struct InFlight
    {
        int requests = 0;
        std::vector<Waiter> waiters;
    };

    std::condition_variable _sleepCondition;
    std::thread* _loadingThread = nullptr;
    std::mutex _sleepMutex;
    std::mutex _asyncStructQueueMutex;
    std::mutex _dataInfoMutex;
    std::mutex _getFileMutex;
    std::uint64_t _asyncRefCount = 0;
    std::uint64_t _asyncRefTotalCount = 0;
    bool _needQuit = false;
    std::queue<AsyncStruct*>* _asyncStructQueue = nullptr;
    std::queue<DataInfo*>* _dataQueue = nullptr;
    // The scheduler the step was put on, to take it off again.
    kite::Scheduler* _stepScheduler = nullptr;
    // By path; main thread only.
    std::unordered_map<std::string, InFlight> _inFlight;
    // Purged: answers a step has not given yet are dropped.
    bool _stopped = false;
};

} // namespace studio
