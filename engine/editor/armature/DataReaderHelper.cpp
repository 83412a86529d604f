/*
 * Loads armature description files, either at once or through a worker thread, and hands the
 * decoded records to the data manager. An asynchronous request is read on the caller's thread,
 * decoded by the worker, and finished by a scheduled step that adds sprite frames and reports
 * progress. Two queues, each with its own mutex, carry requests to the worker and results back. A
 * shared list of paths keeps a file from being loaded twice, and the in-flight map collects later
 * askers of a file still on its way. Stopping joins the worker before anything it uses is freed.
 */
#include "editor/armature/DataReaderHelper.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/Scheduler.h"
#include "editor/armature/AnimationData.h"
#include "editor/armature/ArmatureData.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/TextureData.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"

namespace studio {

namespace {

DataReaderHelper* s_reader = nullptr;
std::vector<std::string> s_configFileList;

// Paths are compared as exact strings, so two spellings of one file count as two files.
bool isLoaded(const std::string& filePath)
{
    return std::find(s_configFileList.begin(), s_configFileList.end(), filePath) != s_configFileList.end();
}

// The kind by extension; unknown extensions go to the XML decoder on the asynchronous path.
ArmatureFileKind kindOf(const std::string& extension)
{
    // The comparison is case-sensitive: ".JSON" matches nothing here and ends up as XML.
    if (extension == ".json" || extension == ".ExportJson")
        return ArmatureFileKind::JsonFile;
    if (extension == ".csb")
        return ArmatureFileKind::BinaryFile;
    return ArmatureFileKind::XmlFile;
}

} // namespace

DataReaderHelper* DataReaderHelper::getInstance()
{
    if (!s_reader)
        s_reader = new (std::nothrow) DataReaderHelper();
    return s_reader;
}

// The static pointer is cleared before the stop, so a getInstance call made meanwhile creates a
// new reader instead of returning the one going away.
void DataReaderHelper::purge()
{
    s_configFileList.clear();
    DataReaderHelper* reader = s_reader;
    s_reader = nullptr;
    if (!reader)
        return;
    // Stopped now even when a step still holds the reader: the worker adds to the manager, which
    // goes next.
    reader->stop();
    reader->release();
}

DataReaderHelper::~DataReaderHelper()
{
    stop();
    if (s_reader == this)
        s_reader = nullptr;
}

// Can run twice, from purge and again from the destructor; the second run finds the thread and
// queues null and the map empty.
void DataReaderHelper::stop()
{
    _stopped = true;
    if (_loadingThread) {
        {
            // Set under the mutex the worker waits with, so it cannot check the flag, miss the
            // change and then sleep through the notification.
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _needQuit = true;
        }
        _sleepCondition.notify_one();
        _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
    // The worker is gone: what it left is ours alone. The step must not run on a freed reader, and
    // targets waiting for progress are let go without a call.
    unscheduleStep();
    auto releaseRequest = [](AsyncStruct* request) {
        if (request && request->target)
            request->target->release();
        delete request;
    };
    if (_asyncStructQueue) {
        for (; !_asyncStructQueue->empty(); _asyncStructQueue->pop())
            releaseRequest(_asyncStructQueue->front());
        delete _asyncStructQueue;
        _asyncStructQueue = nullptr;
    }
    if (_dataQueue) {
        for (; !_dataQueue->empty(); _dataQueue->pop()) {
            // A decoded result owns its request, so both are freed, along with the request's
            // reference to its target.
            releaseRequest(_dataQueue->front()->request);
            delete _dataQueue->front();
        }
        delete _dataQueue;
        _dataQueue = nullptr;
    }
    std::unordered_map<std::string, InFlight> inFlight;
    // Moved out first, so a release that leads back into this reader finds no entries.
    inFlight.swap(_inFlight);
    for (auto& path : inFlight) {
        for (const Waiter& waiter : path.second.waiters)
            waiter.target->release();
    }
}

// The slash is kept: "hero/a.json" gives "hero/", ready for a file name to be appended. A path
// without a slash gives an empty string.
std::string DataReaderHelper::basePathOf(const std::string& filePath)
{
    const size_t slash = filePath.find_last_of('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

// The dot is included, and the last one counts: "a.b.csb" gives ".csb".
std::string DataReaderHelper::extensionOf(const std::string& filePath)
{
    const size_t dot = filePath.find_last_of('.');
    return dot == std::string::npos ? std::string() : filePath.substr(dot);
}

// Refers to the live list, which later loads, removals and purge change.
const std::vector<std::string>& DataReaderHelper::getConfigFileList()
{
    return s_configFileList;
}

// The mutex covers the path lookup and the read together. When the read fails or the file is
// empty, content stays as the caller passed it.
void DataReaderHelper::readFile(const std::string& filePath, std::string* content)
{
    const char* mode = kindOf(extensionOf(filePath)) == ArmatureFileKind::BinaryFile ? "rb" : "r";
    long size = 0;
    unsigned char* bytes = nullptr;
    {
        std::lock_guard<std::mutex> lock(_getFileMutex);
        kite::FileUtils* files = kite::FileUtils::getInstance();
        if (files)
            bytes = files->getFileData(files->fullPathForFilename(filePath), mode, &size);
    }
    if (bytes && size > 0)
        content->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    // The buffer belongs to this method once returned; freeing null is allowed.
    std::free(bytes);
}

// Runs on the caller's thread for addDataFromFile and on the worker for asynchronous requests.
void DataReaderHelper::decode(ArmatureFileKind kind, std::string& content, DataInfo* dataInfo)
{
    switch (kind) {
    case ArmatureFileKind::XmlFile:
        addDataFromCache(content, dataInfo);
        break;
    case ArmatureFileKind::JsonFile:
        addDataFromJsonCache(content, dataInfo);
        break;
    case ArmatureFileKind::BinaryFile:
        addDataFromBinaryCache(content, dataInfo);
        break;
    }
}

void DataReaderHelper::addDataFromFile(const std::string& filePath)
{
    if (isLoaded(filePath))
        return;
    // Listed before the read, so a file that fails to load also counts as loaded until
    // removeConfigFile takes it out.
    s_configFileList.push_back(filePath);

    const std::string extension = extensionOf(filePath);
    const bool known = extension == ".xml" || extension == ".json" || extension == ".ExportJson" || extension == ".csb";
    std::string content;
    readFile(filePath, &content);

    DataInfo dataInfo;
    dataInfo.filePath = filePath;
    dataInfo.basePath = basePathOf(filePath);
    // Here an unknown extension is not decoded, although the path stays listed.
    if (known)
        decode(kindOf(extension), content, &dataInfo);
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& filePath, kite::Ref* target, ProgressSelector selector)
{
    // A listed path is not read again: the target either joins the askers of a pending request or
    // hears the present progress at once.
    if (isLoaded(filePath)) {
        auto pending = _inFlight.find(filePath);
        if (pending != _inFlight.end() && target && selector) {
            // Heard when the file is in, as its first asker hears it.
            target->retain();
            pending->second.waiters.push_back({target, selector});
            return;
        }
        if (target && selector) {
            // With 4 requests counted and 1 outstanding this gives (4 − 1) / 4 = 0.75. Both counts
            // are 0 when nothing is pending, and the first branch then avoids dividing 0 by 0.
            const float progress = _asyncRefTotalCount == 0 && _asyncRefCount == 0
                                       ? 1.0f
                                       : float(_asyncRefTotalCount - _asyncRefCount) / float(_asyncRefTotalCount);
            (target->*selector)(progress);
        }
        return;
    }
    s_configFileList.push_back(filePath);

    // The queues are made before the thread, which uses them from its first wait.
    if (!_asyncStructQueue) {
        _asyncStructQueue = new std::queue<AsyncStruct*>();
        _dataQueue = new std::queue<DataInfo*>();
        _needQuit = false;
        _loadingThread = new std::thread(&DataReaderHelper::loadData, this);
    }
    // Tested before the count goes up, so the step is scheduled once per batch and not once per
    // file.
    if (_asyncRefCount == 0)
        scheduleStep();
    ++_asyncRefCount;
    ++_asyncRefTotalCount;
    // Goes above one when a path is taken off the list and asked for again while its first request
    // is still pending.
    ++_inFlight[filePath].requests;
    // Held until the step has answered or stop drops the request; each asker that joins later has
    // a reference of its own.
    if (target)
        target->retain();

    auto* request = new AsyncStruct();
    request->filePath = filePath;
    request->basePath = basePathOf(filePath);
    request->target = target;
    request->selector = selector;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    request->autoLoadSpriteFile = manager && manager->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;
    readFile(filePath, &request->fileContent);
    request->fileKind = kindOf(extensionOf(filePath));

    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue->push(request);
    }
    {
        // Taken so that a worker about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(_sleepMutex);
    }
    _sleepCondition.notify_one();
}

// The worker's loop: sleep until there is a request or a stop, take one request, decode it, and
// queue the result.
void DataReaderHelper::loadData()
{
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> sleep(_sleepMutex);
            _sleepCondition.wait(sleep, [this] {
                if (_needQuit)
                    return true;
                // Taken while the sleep mutex is held. The sender takes these two mutexes one
                // after the other and never nested, so the two threads cannot block each other.
                std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
                return !_asyncStructQueue->empty();
            });
            // On purge the requests still queued are dropped, not decoded: the destructor frees them.
            if (_needQuit)
                break;
        }
        {
            std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
            // The queue cannot have emptied since the wait, as this thread alone takes requests
            // out while it runs.
            request = _asyncStructQueue->front();
            _asyncStructQueue->pop();
        }

        auto* dataInfo = new DataInfo();
        dataInfo->request = request;
        dataInfo->filePath = request->filePath;
        dataInfo->basePath = request->basePath;
        // Decoded with neither queue mutex held, so new requests and the step need not wait for a
        // long file.
        decode(request->fileKind, request->fileContent, dataInfo);

        std::lock_guard<std::mutex> lock(_dataInfoMutex);
        _dataQueue->push(dataInfo);
    }
}

// Finishes at most one decoded file per call and returns at once when none is ready, which spreads
// the sprite loading over several steps.
void DataReaderHelper::addDataAsyncCallBack(float)
{
    DataInfo* dataInfo = nullptr;
    {
        std::lock_guard<std::mutex> lock(_dataInfoMutex);
        if (!_dataQueue || _dataQueue->empty())
            return;
        dataInfo = _dataQueue->front();
        _dataQueue->pop();
    }
    AsyncStruct* request = dataInfo->request;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    if (manager && !request->imagePath.empty() && !request->plistPath.empty()) {
        std::lock_guard<std::mutex> lock(_getFileMutex);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, dataInfo->filePath);
    }
    // Each queued name stands for a .plist and .png pair beside the description file. The queue is
    // emptied even without a manager.
    for (; !dataInfo->configFileQueue.empty(); dataInfo->configFileQueue.pop()) {
        if (!manager)
            continue;
        const std::string& name = dataInfo->configFileQueue.front();
        std::lock_guard<std::mutex> lock(_getFileMutex);
        manager->addSpriteFrameFromFile(request->basePath + name + ".plist", request->basePath + name + ".png",
                                        dataInfo->filePath);
    }

    // The first asker comes first, then those that joined while the file was loading, all with the
    // same progress value. The list is a copy, so it outlasts the request and the map entry.
    std::vector<Waiter> answers{Waiter{request->target, request->selector}};
    auto pending = _inFlight.find(request->filePath);
    if (pending != _inFlight.end()) {
        answers.insert(answers.end(), pending->second.waiters.begin(), pending->second.waiters.end());
        pending->second.waiters.clear();
        if (--pending->second.requests == 0)
            _inFlight.erase(pending);
    }
    --_asyncRefCount;
    // With 4 requests the first to finish reports (4 − 3) / 4 = 0.25 and the last reports 1,
    // provided none are added meanwhile.
    const float progress = float(_asyncRefTotalCount - _asyncRefCount) / float(_asyncRefTotalCount);
    // Counted as finished before the calls, which may ask for more.
    if (_asyncRefCount == 0) {
        // Reset so that the next batch starts its progress from zero.
        _asyncRefTotalCount = 0;
        unscheduleStep();
    }
    delete request;
    delete dataInfo;

    // A call may purge the reader: it is held until the calls are over, and the answers not given
    // by then are dropped as purge drops every pending one.
    retain();
    for (const Waiter& answer : answers) {
        if (!_stopped && answer.target && answer.selector)
            (answer.target->*answer.selector)(progress);
        // Released even when no call was made, to balance the reference taken on asking.
        if (answer.target)
            answer.target->release();
    }
    // May free this reader, so no member may be used after it.
    release();
}

void DataReaderHelper::scheduleStep()
{
    kite::Director* director = kite::Director::getInstance();
    kite::Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler)
        return;
    // Remembered so that unscheduleStep can tell whether the director still has the same
    // scheduler. An interval of 0 asks for a call on every frame.
    _stepScheduler = scheduler;
    scheduler->schedule(static_cast<kite::SEL_SCHEDULE>(&DataReaderHelper::addDataAsyncCallBack), this, 0.0f, false);
}

void DataReaderHelper::unscheduleStep()
{
    if (!_stepScheduler)
        return;
    // A director that went first took its scheduler, and our step, with it.
    kite::Director* director = kite::Director::peekInstance();
    if (!director || director->getScheduler() != _stepScheduler) {
        _stepScheduler = nullptr;
        return;
    }
    _stepScheduler->unschedule(static_cast<kite::SEL_SCHEDULE>(&DataReaderHelper::addDataAsyncCallBack), this);
    _stepScheduler = nullptr;
}

void DataReaderHelper::removeConfigFile(const std::string& configFile)
{
    // Finds the last matching entry. The base of a reverse iterator lies one past its element,
    // hence the step before converting: in {a, b, a} this erases index 2.
    const auto last = std::find(s_configFileList.rbegin(), s_configFileList.rend(), configFile);
    if (last != s_configFileList.rend())
        s_configFileList.erase(std::next(last).base());
}

namespace {

// Takes over the caller's reference to the record and gives it back on either path, so the caller
// must not use the record afterwards unless it holds another. Null is ignored.
template <typename Record, typename Add>
void handOverRecord(DataReaderHelper::DataInfo* dataInfo, Record* record, Add add)
{
    if (!record)
        return;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager) {
        record->release();
        return;
    }
    // Held over the add, since records arrive from the worker as well as from direct loads. It is
    // recursive, so taking it again on the same thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(manager->dataLock());
    (manager->*add)(record->name, record, dataInfo ? dataInfo->filePath : std::string());
    record->release();
}

} // namespace

void DataReaderHelper::handOver(DataInfo* dataInfo, ArmatureData* record)
{
    handOverRecord(dataInfo, record, &ArmatureDataManager::addArmatureData);
}

void DataReaderHelper::handOver(DataInfo* dataInfo, AnimationData* record)
{
    handOverRecord(dataInfo, record, &ArmatureDataManager::addAnimationData);
}

void DataReaderHelper::handOver(DataInfo* dataInfo, TextureData* record)
{
    handOverRecord(dataInfo, record, &ArmatureDataManager::addTextureData);
}

// Fills a map from bone name to parent name, with an empty parent for a top bone. Returns false
// and leaves the map empty when there is no manager or no such armature.
bool DataReaderHelper::boneParentsOf(const std::string& armatureName,
                                     std::unordered_map<std::string, std::string>* parents)
{
    parents->clear();
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager)
        return false;
    std::lock_guard<std::recursive_mutex> lock(manager->dataLock());
    ArmatureData* armature = manager->getArmatureData(armatureName);
    if (!armature)
        return false;
    // The names are copied under the lock, so the caller can read the result after it is let go.
    for (const auto& bone : armature->bones)
        (*parents)[bone.first] = bone.second->parent;
    return true;
}

} // namespace studio
