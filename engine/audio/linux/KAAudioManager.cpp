/*
 * Runs the application's sound through one shared object: a mode decides the session category and
 * whether music may start, and mute, enable, resign and interruption events become calls on the
 * sound engine and the channels. Creation goes through sharedManager under a class lock, on the
 * caller's thread or on a helper thread that end joins before releasing the object. Resigning and
 * interruption are separate paths: the first can stop the channels and play them again on return,
 * while the second deactivates the session and detaches the OpenAL context until
 * audioSessionResumed puts it back.
 */
#include "audio/linux/KAAudioManager.h"

#include <mutex>
#include <new>
#include <thread>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/linux/KASoundEngine.h"
#include "audio/linux/NotificationHub.h"

namespace KiteAudio {

namespace {

// Guards the shared pointer, the configured mode and the state. It is not recursive, so code that
// runs while it is held must not call back into the static functions that take it.
std::mutex s_classLock;
KAAudioManager* s_sharedManager = nullptr;
bool s_configured = false;
int s_configuredMode = KA_MODE_FX_PLUS_MUSIC_UNLESS_OTHER_AUDIO;
int s_state = KA_AM_STATE_NOT_STARTED;

// The thread of an asynchronous start; joined by end and at exit.
struct Initialiser
{
    std::thread thread;
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    // Destroying a std::thread that is still joinable terminates the process, hence the join here.
    ~Initialiser() { join(); }
};
Initialiser s_initialiser;

constexpr int kActivationRetries = 10;
constexpr double kActivationRetryWait = 0.5;

} // namespace

KAAudioManager* KAAudioManager::sharedManager()
{
    bool made = false;
    KAAudioManager* manager;
    {
        std::lock_guard<std::mutex> guard(s_classLock);
        if (!s_sharedManager) {
            if (!s_configured) {
                s_configuredMode = KA_MODE_FX_PLUS_MUSIC_UNLESS_OTHER_AUDIO;
                s_configured = true;
            }
            s_sharedManager = new (std::nothrow) KAAudioManager(s_configuredMode);
            s_state = KA_AM_STATE_INITIALISED;
            made = s_sharedManager != nullptr;
        }
        manager = s_sharedManager;
    }
    // Posted after the lock's scope has ended, so that an observer can call sharedManager or
    // sharedManagerState without deadlocking. On an asynchronous start this runs on the helper
    // thread.
    if (made)
        NotificationHub::getInstance()->post(kAudioManagerInitialisedNotification);
    return manager;
}

KAAudioManager* KAAudioManager::peekSharedManager()
{
    std::lock_guard<std::mutex> guard(s_classLock);
    return s_sharedManager;
}

void KAAudioManager::configure(int mode)
{
    std::lock_guard<std::mutex> guard(s_classLock);
    s_configuredMode = mode;
    s_configured = true;
}

void KAAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::mutex> guard(s_classLock);
    if (s_state != KA_AM_STATE_NOT_STARTED)
        return;
    // Set before the thread starts, so a second call returns at the test above instead of
    // assigning over a joinable thread, which would terminate the process. The new thread waits
    // for s_classLock until this function returns.
    s_state = KA_AM_STATE_INITIALISING;
    s_configuredMode = mode;
    s_configured = true;
    s_initialiser.thread = std::thread([]() { sharedManager(); });
}

int KAAudioManager::sharedManagerState()
{
    std::lock_guard<std::mutex> guard(s_classLock);
    return s_state;
}

void KAAudioManager::end()
{
    // Joined before the lock is taken: the helper needs s_classLock inside sharedManager, so
    // joining while holding it would deadlock.
    s_initialiser.join();
    KAAudioManager* manager;
    {
        std::lock_guard<std::mutex> guard(s_classLock);
        // The pointer is detached under the lock but released outside it, so the destructor does
        // not run with s_classLock held.
        manager = s_sharedManager;
        s_sharedManager = nullptr;
        s_state = KA_AM_STATE_NOT_STARTED;
    }
    if (manager)
        manager->release();
}

KAAudioManager::KAAudioManager(int mode)
{
    AudioSession::getInstance()->setDelegate(this);
    _mode = mode;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _enabled = true;
    _audioSessionActive = false;
    setMode(mode);
    _soundEngine = KASoundEngine::create();
    KALongAudioSource* music = KALongAudioSource::create(true);
    KALongAudioSource* second = KALongAudioSource::create(false);
    if (music)
        _audioSourceChannels.pushBack(music);
    if (second)
        _audioSourceChannels.pushBack(second);
    // The vector holds its own references.
    if (music)
        music->release();
    if (second)
        second->release();
    // A plain pointer without a reference of its own; the channel vector keeps the object alive
    // until the destructor clears it.
    _backgroundMusic = music;
    if (_backgroundMusic)
        _backgroundMusic->setDelegate(this);
    NotificationHub::getInstance()->addObserver(kBadAlContextNotification, this,
                                                [this](const std::string&, long) { badAlContextHandler(); });
}

KAAudioManager::~KAAudioManager()
{
    stopBackgroundMusic();
    if (_soundEngine)
        _soundEngine->release();
    _soundEngine = nullptr;
    // The hub's callbacks capture this, so they have to be gone before the object is.
    NotificationHub::getInstance()->removeObserver(this);
    audioSessionSetActive(false);
    _backgroundMusic = nullptr;
    _audioSourceChannels.clear();
    // The delegate is cleared only if it is still this object, so a manager that has registered
    // itself since then keeps its place.
    if (AudioSession::getInstance()->delegate() == this)
        AudioSession::getInstance()->setDelegate(nullptr);
}

// Chooses the category and the flag that playBackgroundMusic and resumeBackgroundMusic test. Music
// that is already playing is not stopped when the flag turns false.
void KAAudioManager::setMode(int mode)
{
    _mode = mode;
    switch (mode) {
    case KA_MODE_FX_ONLY:
        _audioSessionCategory = AudioSession::kCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case KA_MODE_FX_PLUS_MUSIC:
        _audioSessionCategory = AudioSession::kCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case KA_MODE_MEDIA_PLAYBACK:
        _audioSessionCategory = AudioSession::kCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case KA_MODE_PLAY_AND_RECORD:
        _audioSessionCategory = AudioSession::kCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    // Mode 2 and unlisted values arrive here. Other audio is looked for only at this moment, so a
    // later change goes unnoticed until setMode runs again, as it does in
    // applicationDidBecomeActive.
    default: // the music gives way to another application's
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = AudioSession::kCategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = AudioSession::kCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool KAAudioManager::isOtherAudioPlaying() const
{
    return AudioSession::getInstance()->isOtherAudioPlaying();
}

bool KAAudioManager::isDeviceMuted() const
{
    return AudioSession::getInstance()->audioRoute().empty();
}

bool KAAudioManager::audioSessionSetActive(bool active)
{
    if (!AudioSession::getInstance()->setActive(active))
        return false;
    // Reached only when the session accepts, so after a refusal the flag keeps the last accepted
    // state.
    _audioSessionActive = active;
    return true;
}

bool KAAudioManager::audioSessionSetCategory(const std::string& category)
{
    return AudioSession::getInstance()->setCategory(category);
}

KALongAudioSource* KAAudioManager::audioSourceForChannel(int channel) const
{
    // With both channels made, 0 and 1 are valid, while -1 and 2 give null, which audioSourceLoad
    // passes on to its caller.
    if (channel < 0 || channel >= static_cast<int>(_audioSourceChannels.size()))
        return nullptr;
    return _audioSourceChannels.at(channel);
}

KALongAudioSource* KAAudioManager::audioSourceLoad(const std::string& path, int channel)
{
    KALongAudioSource* source = audioSourceForChannel(channel);
    if (source)
        source->load(path);
    return source;
}

void KAAudioManager::preloadBackgroundMusic(const std::string& path)
{
    audioSourceLoad(path, KA_AM_CHANNEL_BACKGROUND_MUSIC);
}

void KAAudioManager::playBackgroundMusic(const std::string& path, bool loop)
{
    if (!_backgroundMusic)
        return;
    _backgroundMusic->load(path);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // When the mode forbids music or the manager is muted, the file is still loaded with its loop
    // count, but this play is skipped. A later setMute(false) restores the channel's volume and
    // does not start it.
    if (_willPlayBackgroundMusic && !_mute)
        _backgroundMusic->play();
}

void KAAudioManager::stopBackgroundMusic()
{
    if (_backgroundMusic)
        _backgroundMusic->stop();
}

void KAAudioManager::pauseBackgroundMusic()
{
    if (_backgroundMusic)
        _backgroundMusic->pause();
}

void KAAudioManager::rewindBackgroundMusic()
{
    if (_backgroundMusic)
        _backgroundMusic->rewind();
}

void KAAudioManager::resumeBackgroundMusic()
{
    if (_backgroundMusic && _willPlayBackgroundMusic && !_mute && _backgroundMusic->paused())
        _backgroundMusic->resume();
}

bool KAAudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic && _backgroundMusic->isPlaying();
}

void KAAudioManager::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    _mute = muteValue;
    if (_soundEngine)
        _soundEngine->setMute(muteValue);
    // Muting a channel only sets its player's volume to zero, so music that is playing goes on and
    // is heard from a later position after unmuting.
    for (KALongAudioSource* channel : _audioSourceChannels)
        channel->setMute(muteValue);
}

void KAAudioManager::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    if (_soundEngine)
        _soundEngine->setEnabled(enabledValue);
    // Disabling pauses each channel's player and puts it back to 0. Enabling again lets play work
    // but restarts nothing.
    for (KALongAudioSource* channel : _audioSourceChannels)
        channel->setEnabled(enabledValue);
}

void KAAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener)
{
    _backgroundMusicCompletionListener = std::move(listener);
}

// The constructor makes this manager the delegate of channel 0 only, so the listener hears about
// the background music and not about the second channel.
void KAAudioManager::cdAudioSourceDidFinishPlaying(KALongAudioSource*)
{
    if (_backgroundMusicCompletionListener)
        _backgroundMusicCompletionListener();
}

// ---- resigning active ----

void KAAudioManager::setResignBehavior(int behavior, bool autoHandle)
{
    // The flag keeps repeated calls from registering the same callbacks twice. A later call with
    // autoHandle false changes the behaviour but leaves the observers registered.
    if (!_isObservingAppEvents && autoHandle) {
        NotificationHub* hub = NotificationHub::getInstance();
        hub->addObserver(kWillResignActiveNotification, this,
                         [this](const std::string&, long) { applicationWillResignActive(); });
        hub->addObserver(kDidBecomeActiveNotification, this,
                         [this](const std::string&, long) { applicationDidBecomeActive(); });
        hub->addObserver(kWillTerminateNotification, this,
                         [this](const std::string&, long) { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void KAAudioManager::applicationWillResignActive()
{
    _resigned = true;
    // Given straight to the session, so _audioSessionCategory and _mode keep the values that
    // setMode works from on return.
    audioSessionSetCategory(AudioSession::kCategoryAmbient);
    switch (_resignBehavior) {
    case KA_AM_RESIGN_BEHAVIOR_STOP:
        for (KALongAudioSource* channel : _audioSourceChannels)
            channel->stop();
        break;
    case KA_AM_RESIGN_BEHAVIOR_PAUSE:
        for (KALongAudioSource* channel : _audioSourceChannels) {
            // The playing state and position are recorded before stop(). A channel playing at 12.5
            // s gets the flag and 12.5, while an idle one has an earlier flag cleared so that it
            // is not started on return. isPlaying() is true only with a player, so
            // audioSourcePlayer() is not null here.
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            } else {
                channel->setSystemPaused(false);
            }
            channel->stop();
        }
        break;
    default:
        break;
    }
}

void KAAudioManager::applicationDidBecomeActive()
{
    if (!_resigned)
        return;
    _resigned = false;
    // Has to come before the test below: besides restoring the category, it looks again for other
    // audio in mode 2, which can turn _willPlayBackgroundMusic off and leave the channels stopped.
    setMode(_mode);
    if (_resignBehavior != KA_AM_RESIGN_BEHAVIOR_PAUSE || !_willPlayBackgroundMusic)
        return;
    for (KALongAudioSource* channel : _audioSourceChannels) {
        if (!channel->systemPaused())
            continue;
        // The channel was stopped on resigning: go on from where it was.
        if (LongAudioPlayer* player = channel->audioSourcePlayer())
            player->setCurrentTime(channel->systemPauseLocation());
        channel->play();
        // play() clears the flag itself, but returns early on a disabled channel, so it is cleared
        // here for that case too.
        channel->setSystemPaused(false);
    }
}

void KAAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

// ---- interruptions ----

void KAAudioManager::beginInterruption()
{
    audioSessionInterrupted();
}

void KAAudioManager::endInterruption()
{
    audioSessionResumed();
}

void KAAudioManager::audioSessionInterrupted()
{
    if (_interrupted)
        return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        // The current context is shared by the whole process, so OpenAL calls made elsewhere have
        // none either until audioSessionResumed restores it.
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void KAAudioManager::audioSessionResumed()
{
    if (!_interrupted)
        return;
    // Cleared before the retries, so a repeated call during a wait returns at the test above.
    _interrupted = false;
    AudioSession* session = AudioSession::getInstance();
    bool active = audioSessionSetActive(true);
    // If each attempt is refused, the ten waits add up to 5 s on the calling thread, and the
    // context is restored below all the same.
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        session->wait(kActivationRetryWait);
        active = audioSessionSetActive(true);
    }
    // A context that is already current is left in place.
    if (!alcGetCurrentContext() && _soundEngine && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

void KAAudioManager::badAlContextHandler()
{
    // Covers a bad context found before the interruption's end was reported. The later
    // endInterruption then sees _interrupted false and does nothing.
    if (_interrupted && !alcGetCurrentContext())
        audioSessionResumed();
}

} // namespace KiteAudio
