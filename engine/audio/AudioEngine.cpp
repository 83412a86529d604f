/*
 * Keeps the records of sound instances and enforces play limits in front of an AudioEngineImpl
 * that does the playing. play2d checks the limits, gets an audio id from the implementation and
 * enters it in the id map, in the list of its path and, if a profile applies, in that profile's
 * list; removal must take it out of all of them. Other calls look the id up and forward to the
 * implementation. Because end drops the records together with the implementation, a method that
 * has found an id uses the implementation without a null check.
 */
#include "audio/AudioEngine.h"

#include <algorithm>
#include <list>
#include <new>
#include <unordered_map>

#include "audio/linux/AudioEngineImpl.h"
#include "base/Log.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"

namespace kite {
namespace experimental {

const int AudioEngine::INVALID_AUDIO_ID = -1;
const float AudioEngine::TIME_UNKNOWN = -1.0f;

namespace {

constexpr int kMaxSources = 32;
// A delay or a last-play time at or below this counts as none.
constexpr double kDelayPrecision = 1e-4;

struct ProfileHelper
{
    AudioProfile profile;    // first, so the record's address is its profile's
    std::list<int> audioIDs; // newest first
    double lastPlayTime = 0.0;
};

struct AudioInfo
{
    // Map keys keep their address when the table grows, so this holds until the path's entry is
    // erased; it must not be read after that.
    const std::string* filePath = nullptr; // the key of the path map's entry
    // Null when no profile applied to the play. Otherwise it points to the default record or into
    // the profile map, whose entries are not erased.
    ProfileHelper* profileHelper = nullptr;
    float volume = 1.0f;
    bool loop = false;
    // Filled by the first getDuration call that gets a known value.
    float duration = AudioEngine::TIME_UNKNOWN;
    AudioEngine::AudioState state = AudioEngine::AudioState::INITIALIZING;
};

// Survives end, like the named profiles.
int s_maxInstances = kMaxSources;
std::unordered_map<int, AudioInfo> s_audioIDInfoMap;
std::unordered_map<std::string, std::list<int>> s_audioPathIDMap;
// Keyed by profile name, not by file path. Entries keep their limits and last play time through
// end; only their ids are dropped.
std::unordered_map<std::string, ProfileHelper> s_audioPathProfileHelperMap;
ProfileHelper* s_defaultProfileHelper = nullptr;
AudioEngineImpl* s_audioEngineImpl = nullptr;
double (*s_clock)() = nullptr;

double now()
{
    return s_clock ? s_clock() : utils::gettime();
}

AudioInfo* find(int audioID)
{
    const auto it = s_audioIDInfoMap.find(audioID);
    return it == s_audioIDInfoMap.end() ? nullptr : &it->second;
}

void forgetInProfile(const AudioInfo& info, int audioID)
{
    if (info.profileHelper)
        info.profileHelper->audioIDs.remove(audioID);
}

} // namespace

void detail::setAudioEngineClock(double (*clock)())
{
    s_clock = clock;
}

AudioEngineImpl* detail::audioEngineImpl()
{
    return s_audioEngineImpl;
}

bool AudioEngine::lazyInit()
{
    if (!s_audioEngineImpl) {
        s_audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        // A failed init leaves the pointer null, so the next call tries again from the start.
        if (s_audioEngineImpl && !s_audioEngineImpl->init()) {
            s_audioEngineImpl->release();
            s_audioEngineImpl = nullptr;
        }
    }
    return s_audioEngineImpl != nullptr;
}

void AudioEngine::end()
{
    if (s_audioEngineImpl) {
        // Its players go now, even while a finish callback of its update runs this, so no other
        // callback follows.
        s_audioEngineImpl->stopAll();
        s_audioEngineImpl->release();
        s_audioEngineImpl = nullptr;
    }
    // Records in the id map may still point here, so they are cleared right after without being
    // followed. Pointers obtained from getDefaultProfile die here as well.
    delete s_defaultProfileHelper;
    s_defaultProfileHelper = nullptr;
    // Ids start again at 0 with the next implementation: none of the old ones may linger.
    s_audioIDInfoMap.clear();
    s_audioPathIDMap.clear();
    // Left-over ids would count against maxInstances although their instances are gone.
    for (auto& entry : s_audioPathProfileHelperMap)
        entry.second.audioIDs.clear();
}

// The limits are checked before the implementation is asked, and the records are written only once
// it has returned an id, so a refused play leaves no id behind.
int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    if (!lazyInit())
        return INVALID_AUDIO_ID;
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(filePath))
        return INVALID_AUDIO_ID;

    // Null until getDefaultProfile has been called; then a play without a profile has only the
    // global limit.
    ProfileHelper* record = s_defaultProfileHelper;
    if (profile && (!s_defaultProfileHelper || profile != &s_defaultProfileHelper->profile)) {
        // The limits are copied into the record shared by that name, so the latest caller's values
        // apply to later plays too, even if this play is refused below.
        record = &s_audioPathProfileHelperMap[profile->name];
        record->profile.name = profile->name;
        record->profile.maxInstances = profile->maxInstances;
        record->profile.minDelay = profile->minDelay;
    }

    // Counts each recorded id, including paused and still initializing ones.
    if (static_cast<int>(s_audioIDInfoMap.size()) >= s_maxInstances) {
        log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (record) {
        if (record->profile.maxInstances != 0 && record->audioIDs.size() >= record->profile.maxInstances) {
            log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        if (record->profile.minDelay > kDelayPrecision) {
            const double time = now();
            // The gap must exceed minDelay: with 0.5 and a last play at 10.0, a play at 10.5 is
            // refused and one at 10.6 passes. A last time of 0 means no earlier play.
            if (record->lastPlayTime > kDelayPrecision && time - record->lastPlayTime <= record->profile.minDelay) {
                log("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }

    volume = std::max(0.0f, std::min(1.0f, volume));
    const int audioID = s_audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID)
        return INVALID_AUDIO_ID;

    // emplace keeps an existing list, so further instances of the same file join it.
    auto path = s_audioPathIDMap.emplace(filePath, std::list<int>()).first;
    path->second.push_front(audioID);
    // An instance of a file decoded earlier has started already and has its record.
    AudioInfo& info = s_audioIDInfoMap[audioID];
    // The state is deliberately not written: setPlaying may already have set PLAYING, and going
    // back to INITIALIZING would make pause and seeking ignore the instance.
    info.volume = volume;
    info.loop = loop;
    // Points to the map's own key, as the caller's string may be gone after this call.
    info.filePath = &path->first;
    if (record) {
        // Set only for plays that got an id, so refused attempts do not extend the delay.
        record->lastPlayTime = now();
        record->audioIDs.push_front(audioID);
    }
    info.profileHelper = record;
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop)
{
    AudioInfo* info = find(audioID);
    if (!info || info->loop == loop)
        return;
    s_audioEngineImpl->setLoop(audioID, loop);
    info->loop = loop;
}

bool AudioEngine::isLoop(int audioID)
{
    if (const AudioInfo* info = find(audioID))
        return info->loop;
    log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    AudioInfo* info = find(audioID);
    if (!info)
        return;
    volume = std::max(0.0f, std::min(1.0f, volume));
    if (info->volume != volume) {
        s_audioEngineImpl->setVolume(audioID, volume);
        info->volume = volume;
    }
}

float AudioEngine::getVolume(int audioID)
{
    if (const AudioInfo* info = find(audioID))
        return info->volume;
    log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

void AudioEngine::pause(int audioID)
{
    AudioInfo* info = find(audioID);
    // Only a playing instance can be paused; one still initializing is left as it is.
    if (!info || info->state != AudioState::PLAYING)
        return;
    s_audioEngineImpl->pause(audioID);
    info->state = AudioState::PAUSED;
}

void AudioEngine::pauseAll()
{
    for (auto& entry : s_audioIDInfoMap) {
        if (entry.second.state == AudioState::PLAYING) {
            s_audioEngineImpl->pause(entry.first);
            entry.second.state = AudioState::PAUSED;
        }
    }
}

void AudioEngine::resume(int audioID)
{
    AudioInfo* info = find(audioID);
    if (!info || info->state != AudioState::PAUSED)
        return;
    s_audioEngineImpl->resume(audioID);
    info->state = AudioState::PLAYING;
}

void AudioEngine::resumeAll()
{
    for (auto& entry : s_audioIDInfoMap) {
        if (entry.second.state == AudioState::PAUSED) {
            s_audioEngineImpl->resume(entry.first);
            entry.second.state = AudioState::PLAYING;
        }
    }
}

void AudioEngine::stop(int audioID)
{
    if (!find(audioID))
        return;
    s_audioEngineImpl->stop(audioID);
    remove(audioID);
}

void AudioEngine::stopAll()
{
    if (!s_audioEngineImpl)
        return;
    s_audioEngineImpl->stopAll();
    // The profile lists are reachable only through these records, so they are cleaned before the
    // maps are cleared.
    for (const auto& entry : s_audioIDInfoMap)
        forgetInProfile(entry.second, entry.first);
    s_audioPathIDMap.clear();
    s_audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath)
{
    const auto path = s_audioPathIDMap.find(filePath);
    if (path != s_audioPathIDMap.end()) {
        // Does the work of remove by hand: remove would take ids out of the very list this loop
        // walks and erase its entry with the last one.
        for (int audioID : path->second) {
            if (s_audioEngineImpl)
                s_audioEngineImpl->stop(audioID);
            const auto it = s_audioIDInfoMap.find(audioID);
            if (it != s_audioIDInfoMap.end()) {
                forgetInProfile(it->second, audioID);
                s_audioIDInfoMap.erase(it);
            }
        }
        s_audioPathIDMap.erase(path);
    }
    // Runs even when no instance of the file is alive, since decoded data can outlast its
    // instances.
    if (s_audioEngineImpl)
        s_audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll()
{
    if (!s_audioEngineImpl)
        return;
    stopAll();
    s_audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID)
{
    AudioInfo* info = find(audioID);
    if (!info || info->state == AudioState::INITIALIZING)
        return TIME_UNKNOWN;
    // An unknown duration is not kept as an answer, so the implementation is asked again next
    // time.
    if (info->duration == TIME_UNKNOWN)
        info->duration = s_audioEngineImpl->getDuration(audioID);
    return info->duration;
}

bool AudioEngine::setCurrentTime(int audioID, float time)
{
    const AudioInfo* info = find(audioID);
    if (!info || info->state == AudioState::INITIALIZING)
        return false;
    return s_audioEngineImpl->setCurrentTime(audioID, time);
}

float AudioEngine::getCurrentTime(int audioID)
{
    const AudioInfo* info = find(audioID);
    if (!info || info->state == AudioState::INITIALIZING)
        return 0.0f;
    return s_audioEngineImpl->getCurrentTime(audioID);
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (find(audioID))
        s_audioEngineImpl->setFinishCallback(audioID, callback);
}

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    if (maxInstances <= 0 || maxInstances > kMaxSources)
        return false;
    // Lowering the limit below the number of live instances stops none of them; it only refuses
    // new plays until enough have ended.
    s_maxInstances = maxInstances;
    return true;
}

int AudioEngine::getMaxAudioInstance()
{
    return s_maxInstances;
}

AudioEngine::AudioState AudioEngine::getState(int audioID)
{
    const AudioInfo* info = find(audioID);
    // ERROR also covers ids that have ended or been stopped, because their records are gone.
    return info ? info->state : AudioState::ERROR;
}

AudioProfile* AudioEngine::getProfile(int audioID)
{
    const AudioInfo* info = find(audioID);
    if (!info || !info->profileHelper)
        return nullptr;
    // This is the live record, not a copy: changed limits take effect for later plays that use it.
    return &info->profileHelper->profile;
}

AudioProfile* AudioEngine::getDefaultProfile()
{
    // From now on, plays without a profile are counted here; instances started earlier are not.
    if (!s_defaultProfileHelper)
        s_defaultProfileHelper = new (std::nothrow) ProfileHelper();
    return s_defaultProfileHelper ? &s_defaultProfileHelper->profile : nullptr;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    const auto it = s_audioPathProfileHelperMap.find(profileName);
    return it == s_audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

void AudioEngine::remove(int audioID)
{
    const auto it = s_audioIDInfoMap.find(audioID);
    if (it == s_audioIDInfoMap.end())
        return;
    forgetInProfile(it->second, audioID);
    // Null when setPlaying made the record and play2d has not filled it in yet; then there is no
    // path list to clean.
    if (it->second.filePath) {
        const auto path = s_audioPathIDMap.find(*it->second.filePath);
        if (path != s_audioPathIDMap.end()) {
            path->second.remove(audioID);
            // Dropping an empty list also frees the key that filePath points to, so the record
            // must not read it again before it is erased below.
            if (path->second.empty())
                s_audioPathIDMap.erase(path);
        }
    }
    s_audioIDInfoMap.erase(it);
}

void AudioEngine::setPlaying(int audioID)
{
    // Creates the record when the implementation starts an instance before its play2d has returned
    // the id; play2d then fills in the rest.
    s_audioIDInfoMap[audioID].state = AudioState::PLAYING;
}

std::string AudioEngine::filePathOf(int audioID)
{
    const AudioInfo* info = find(audioID);
    // Returns a copy, so the path stays usable after the id is removed.
    return info && info->filePath ? *info->filePath : std::string();
}

} // namespace experimental
} // namespace kite
