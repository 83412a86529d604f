/*
 * Checks the simple audio engine from its facade down to OpenAL, by calling the facade and reading
 * back source states, gains, buffer counts and session values. The main fixture builds the shared
 * engine before a test and ends it afterwards, so the singletons carry no state into the next one.
 * A second fixture puts a loopback device under the same engine, so that its tests can measure the
 * samples that are mixed. The last test runs with no device. Effect ids are OpenAL source names,
 * apart from two reserved values that stand for an effect that did not play.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/SimpleAudioEngine.h"
#include "audio/linux/AudioSession.h"
#include "audio/linux/KAAudioInterruptTargetGroup.h"
#include "audio/linux/KAAudioManager.h"
#include "audio/linux/KAPropertyModifier.h"
#include "audio/linux/KAUtilities.h"
#include "audio/linux/KABufferManager.h"
#include "audio/linux/KALongAudioSource.h"
#include "audio/linux/KASoundEngine.h"
#include "audio/linux/NotificationHub.h"
#include "audio/linux/OpenALContext.h"
#include "audio/linux/SimpleAudioEngineLinux.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/AudioTestSupport.h"
#include "support/Ffmpeg.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using kite::test::audioFixture;
using kite::test::waitUntil;
using KiteAudio::SimpleAudioEngine;

namespace {

// The helpers go through the shared singletons on each call instead of keeping pointers, because a
// test may end the engine and build another, or load a file that replaces the music player.
class SimpleAudioEngineTest : public ::testing::Test
{
protected:
    // The session is reset before the engine is fetched, so the manager starts against a session
    // that holds nothing from an earlier test.
    void SetUp() override
    {
        KiteAudio::AudioSession::getInstance()->reset();
        kite::Director::getInstance();
        audio = SimpleAudioEngine::getInstance();
        ASSERT_NE(audio, nullptr);
    }
    // The engine ends first and the user count is read right after, so a part that still holds the
    // device shows up here and not in a later test. The wait function is cleared because one test
    // installs a lambda that refers to a local vector.
    void TearDown() override
    {
        SimpleAudioEngine::end();
        EXPECT_EQ(KiteAudio::OpenALContext::users(), 0) << "the stack released the device";
        KiteAudio::AudioSession::getInstance()->reset();
        KiteAudio::AudioSession::getInstance()->setWaitFunction(nullptr);
        kite::shutdownEngine();
    }
    KiteAudio::SimpleAudioEngineLinux* platform() { return KiteAudio::SimpleAudioEngineLinux::sharedEngine(); }
    KiteAudio::KAAudioManager* manager() { return platform()->audioManager(); }
    KiteAudio::LongAudioPlayer* musicPlayer() { return manager()->backgroundMusic()->audioSourcePlayer(); }
    // OpenAL leaves the output untouched when the name is not a source, so such a call returns 0,
    // which is none of the four source states.
    ALint sourceState(ALuint source)
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    SimpleAudioEngine* audio = nullptr;
    const std::string music = audioFixture("sine_mono_16.wav");
};

// Out-of-range volumes are pulled to the nearest end and not refused: 1.5 reads back as 1.0 and
// -0.2 as 0.0.
TEST_F(SimpleAudioEngineTest, VolumesAreClampedToTheUnitRange)
{
    const struct
    {
        float set;
        float got;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        audio->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.got) << c.set;
        audio->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.got) << c.set;
    }
}

// The id from playEffect is used directly as an OpenAL source name, which is how the test can look
// at the source behind it. The effect loops so that it cannot run out between a call and the state
// read after it.
TEST_F(SimpleAudioEngineTest, EffectsPlayOnSourcesThatTheirIdsControl)
{
    const unsigned int id = audio->playEffect(audioFixture("sine_stereo_16.wav").c_str(), true);
    // The two reserved ids, 267312043 and 267313068 in decimal, are ruled out first because the
    // state checks below need a real source.
    ASSERT_NE(id, 0xFEEDBABu);
    ASSERT_NE(id, 0xFEEDFACu);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    audio->pauseEffect(id);
    EXPECT_EQ(sourceState(id), AL_PAUSED);
    audio->resumeEffect(id);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    audio->pauseAllEffects();
    EXPECT_EQ(sourceState(id), AL_PAUSED);
    audio->resumeAllEffects();
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    audio->stopEffect(id);
    EXPECT_EQ(sourceState(id), AL_STOPPED);
    const unsigned int other = audio->playEffect(audioFixture("sine.ogg").c_str(), true, 1.5f, -0.5f, 0.5f);
    ALfloat pitch = 0, gain = 0;
    alGetSourcef(other, AL_PITCH, &pitch);
    alGetSourcef(other, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    audio->stopAllEffects();
    EXPECT_EQ(sourceState(other), AL_STOPPED);
}

// A file that cannot be found gives the reserved id 0xFEEDBAB, and the count of 0 shows that the
// attempt leaves no entry behind.
TEST_F(SimpleAudioEngineTest, MissingEffectIsMutedAndLoadsNothing)
{
    EXPECT_EQ(audio->playEffect("no/such/effect.wav"), 267312043u);
    EXPECT_EQ(platform()->bufferManager()->loadedCount(), 0);
    // Reserved ids name no source and do nothing.
    audio->stopEffect(267312043u);
    audio->pauseEffect(267313068u);
    audio->resumeEffect(267313068u);
}

// Buffer ids in order: a takes 0, b takes 1, unloading a frees 0, c takes that 0 ahead of the
// unused 2, the unreadable file takes 2 and gives it back, and a loads again as 2. Passing false
// to bufferForFile asks for the id without loading the file, and gives -1 when there is none.
TEST_F(SimpleAudioEngineTest, EffectBuffersAreLoadedOnceAndIdsReusedLastReleasedFirst)
{
    KiteAudio::KABufferManager* buffers = platform()->bufferManager();
    const std::string a = audioFixture("sine_mono_16.wav");
    const std::string b = audioFixture("sine_mono_8.wav");
    const std::string c = audioFixture("sine.ogg");
    audio->preloadEffect(a.c_str());
    audio->preloadEffect(a.c_str());
    EXPECT_EQ(buffers->loadedCount(), 1);
    const int idA = buffers->bufferForFile(a, false);
    EXPECT_EQ(idA, 0);
    audio->preloadEffect(b.c_str());
    EXPECT_EQ(buffers->bufferForFile(b, false), 1);
    audio->unloadEffect("never/loaded.wav");
    EXPECT_EQ(buffers->loadedCount(), 2);
    const unsigned int playingA = audio->playEffect(a.c_str(), true);
    audio->unloadEffect(a.c_str());
    EXPECT_EQ(sourceState(playingA), AL_STOPPED) << "unloading stops the file's sources";
    EXPECT_EQ(buffers->bufferForFile(a, false), -1);
    audio->preloadEffect(c.c_str());
    EXPECT_EQ(buffers->bufferForFile(c, false), idA) << "the freed id comes back";
    // A file that fails to load gives its id back too.
    EXPECT_EQ(audio->playEffect(audioFixture("not_audio.ogg").c_str()), 267312043u);
    audio->preloadEffect(a.c_str());
    EXPECT_EQ(buffers->bufferForFile(a, false), 2);
}

// Each step starts from the state the previous one left, so the order of the table matters. A
// resume works after a pause (steps 1 and 2) but not after a stop (3 and 4), while a rewind starts
// stopped music again (5). After a releasing stop a fresh play works (7 and 8) and a resume does
// nothing (9 and 10).
TEST_F(SimpleAudioEngineTest, MusicStateFollowsPlayPauseResumeStopAndRewind)
{
    enum Op
    {
        Play,
        Pause,
        Resume,
        Stop,
        StopReleasing,
        Rewind
    };
    const struct
    {
        Op op;
        bool playing;
    } steps[] = {
        {Play, true},   {Pause, false},         {Resume, true}, {Stop, false},          {Resume, false}, {Rewind, true},
        {Pause, false}, {StopReleasing, false}, {Play, true},   {StopReleasing, false}, {Resume, false},
    };
    int index = 0;
    for (const auto& step : steps) {
        switch (step.op) {
        case Play:
            audio->playBackgroundMusic(music.c_str(), true);
            break;
        case Pause:
            audio->pauseBackgroundMusic();
            break;
        case Resume:
            audio->resumeBackgroundMusic();
            break;
        case Stop:
            audio->stopBackgroundMusic();
            break;
        case StopReleasing:
            audio->stopBackgroundMusic(true);
            break;
        case Rewind:
            audio->rewindBackgroundMusic();
            break;
        }
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), step.playing) << "step " << index;
        if (step.playing) {
            EXPECT_EQ(sourceState(musicPlayer()->source()), AL_PLAYING) << "step " << index;
        }
        ++index;
    }
    // This tells whether the mode lets music play, not whether it is playing, so it is true even
    // after the last stop.
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
}

TEST_F(SimpleAudioEngineTest, PlayingOrPreloadingTheLoadedFileRestartsIt)
{
    audio->playBackgroundMusic(music.c_str(), true);
    // The music plays on in real time while the test runs, so a position read back is the one set
    // plus however long this machine took; a restart is told from the seek by staying well below it.
    musicPlayer()->setCurrentTime(0.3);
    EXPECT_GE(musicPlayer()->currentTime(), 0.29);
    KiteAudio::LongAudioPlayer* before = musicPlayer();
    audio->playBackgroundMusic(music.c_str(), true);
    EXPECT_EQ(musicPlayer(), before) << "the same file keeps its player";
    EXPECT_LT(musicPlayer()->currentTime(), 0.25);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    musicPlayer()->setCurrentTime(0.3);
    // The channel is paused first to show that preloading the loaded file has an effect on it: the
    // file is rewound, and the rewind sets paused music playing.
    audio->pauseBackgroundMusic();
    audio->preloadBackgroundMusic(music.c_str());
    EXPECT_LT(musicPlayer()->currentTime(), 0.25);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "rewinding plays";

    // The new player is recognised by its path and not by its address, since a new object may be
    // given the address of one that was freed.
    audio->playBackgroundMusic(audioFixture("sine.flac").c_str(), false);
    EXPECT_NE(musicPlayer()->path().find("sine.flac"), std::string::npos) << "another file gets a new player";
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

// A file that cannot be decoded leaves the channel without a player. Pause, resume, rewind and a
// volume change are then called on the empty channel, which has to take them without a crash and
// stay silent.
TEST_F(SimpleAudioEngineTest, UnreadableMusicLeavesTheChannelSilent)
{
    audio->playBackgroundMusic(audioFixture("not_audio.ogg").c_str(), true);
    EXPECT_EQ(musicPlayer(), nullptr);
    EXPECT_EQ(manager()->backgroundMusic()->state(), KiteAudio::KALongAudioSource::kStateLoaded);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->rewindBackgroundMusic();
    audio->setBackgroundMusicVolume(0.5f);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

// An Ogg cut short is refused as an effect and as music; the next sounds play.
TEST_F(SimpleAudioEngineTest, TruncatedOggIsRefusedAndTheNextSoundPlays)
{
    const std::string cut = audioFixture("truncated.ogg");
    testing::internal::CaptureStdout();
    audio->preloadEffect(cut.c_str());
    audio->playBackgroundMusic(cut.c_str(), true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("truncated.ogg: no sound in the file (is it cut short?)"), std::string::npos) << out;
    EXPECT_EQ(musicPlayer(), nullptr);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(platform()->bufferManager()->loadedCount(), 0);

    const unsigned int effect = audio->playEffect(audioFixture("sine_stereo_16.wav").c_str(), true);
    EXPECT_EQ(sourceState(effect), AL_PLAYING);
    audio->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

// A 5.1 AAC file (made here by Debian's ffmpeg) is refused as an effect and as music, each time
// with the line the audio engine gives.
TEST_F(SimpleAudioEngineTest, SurroundAacIsRefusedWithOneLineEach)
{
    kite::test::TempFolder folder;
    const std::string file = folder.path() + "surround.m4a";
    // -ac 6 gives the six channels of a 5.1 layout. ASSERT is used because without the file the
    // loads would fail for another reason and print another line.
    ASSERT_TRUE(kite::test::ffmpeg("-f lavfi -i sine=frequency=440:duration=0.5 -ac 6 -c:a aac", file));
    const std::string line =
        "SimpleAudioEngine: " + file + ": Unsupported Format, channel count is greater than stereo\n";
    // The captures are separate and compared with the whole line, so extra output from either load
    // fails the test.
    testing::internal::CaptureStdout();
    audio->preloadEffect(file.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    testing::internal::CaptureStdout();
    audio->playBackgroundMusic(file.c_str(), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    EXPECT_EQ(musicPlayer(), nullptr);
    EXPECT_EQ(platform()->bufferManager()->loadedCount(), 0);
}

// The other-audio flag is set before the mode, so setMode decides with it in place. It makes the
// difference in modes 2 and 7: without other audio they give SoloAmbient with music, and with it
// Ambient without music. The remaining modes appear with one setting of the flag.
TEST_F(SimpleAudioEngineTest, ModesChooseCategoryAndWhetherMusicPlays)
{
    KiteAudio::AudioSession* session = KiteAudio::AudioSession::getInstance();
    const struct
    {
        int mode;
        bool otherAudio;
        const char* category;
        bool willPlay;
    } cases[] = {
        {0, false, "Ambient", false}, {1, true, "SoloAmbient", true},  {2, false, "SoloAmbient", true},
        {2, true, "Ambient", false},  {3, true, "Playback", true},     {4, true, "PlayAndRecord", true},
        {7, true, "Ambient", false},  {7, false, "SoloAmbient", true},
    };
    for (const auto& c : cases) {
        session->setOtherAudioPlaying(c.otherAudio);
        manager()->setMode(c.mode);
        EXPECT_EQ(session->category(), c.category) << c.mode << " " << c.otherAudio;
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.willPlay) << c.mode << " " << c.otherAudio;
    }
    // Mode 2 while another application plays: the music loads but stays silent.
    session->setOtherAudioPlaying(true);
    manager()->setMode(2);
    audio->playBackgroundMusic(music.c_str(), true);
    ASSERT_NE(musicPlayer(), nullptr);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->willPlayBackgroundMusic());
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "resuming needs a mode that plays music";
}

// Muting drives the source's gain to 0 and keeps the wanted volume apart, so the 0.3 set during
// the mute reaches the source at the unmute.
TEST_F(SimpleAudioEngineTest, MusicVolumeSetWhileMutedSoundsAfterTheUnmute)
{
    audio->playBackgroundMusic(music.c_str(), true);
    platform()->setMute(true);
    ALfloat gain = -1;
    alGetSourcef(musicPlayer()->source(), AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    audio->setBackgroundMusicVolume(0.3f);
    alGetSourcef(musicPlayer()->source(), AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f) << "still muted";
    platform()->setMute(false);
    alGetSourcef(musicPlayer()->source(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.3f);
    // Muted, a new file does not start, and paused music does not resume.
    platform()->setMute(true);
    audio->playBackgroundMusic(audioFixture("sine.flac").c_str(), true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    alGetSourcef(musicPlayer()->source(), AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f) << "a new file on a muted channel stays silent";
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

// The same file serves as music and as an effect, so one switch is seen to reach both. Disabling
// stops the effect, stops and rewinds the music, and makes new effects answer with the reserved
// id.
TEST_F(SimpleAudioEngineTest, DisablingSilencesEffectsAndMusic)
{
    audio->playBackgroundMusic(music.c_str(), true);
    const unsigned int effect = audio->playEffect(music.c_str(), true);
    platform()->setEnabled(false);
    EXPECT_EQ(sourceState(effect), AL_STOPPED);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_LT(musicPlayer()->currentTime(), 0.01) << "disabling rewinds the music";
    EXPECT_EQ(audio->playEffect(music.c_str()), 267312043u);
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "the channel was not paused by the caller";
    platform()->setEnabled(true);
    audio->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, FinishedMusicTellsTheCompletionListenerOnTheMainThread)
{
    std::thread::id calledOn;
    int calls = 0;
    manager()->setBackgroundMusicCompletionListener([&] {
        calledOn = std::this_thread::get_id();
        ++calls;
    });
    audio->playBackgroundMusic(audioFixture("sine_stereo_16.wav").c_str(), false); // 0.25 s
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(musicPlayer()->currentTime(), 0.0) << "rewound at the end";
}

// 600 ms is 2.4 passes of the 0.25 s file, so at normal speed its end is crossed twice before the
// checks.
TEST_F(SimpleAudioEngineTest, LoopingMusicPlaysOnPastItsEnd)
{
    audio->playBackgroundMusic(audioFixture("sine_stereo_16.wav").c_str(), true); // 0.25 s
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        kite::test::runScheduler();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_LT(musicPlayer()->currentTime(), 0.25);
}

// When an interruption ends, the session is activated once and, while that fails, tried again up
// to ten times with a wait of 0.5 s between attempts. That makes 11 attempts and 10 waits.
TEST_F(SimpleAudioEngineTest, InterruptionEndRetriesActivationThenRestoresTheContext)
{
    KiteAudio::AudioSession* session = KiteAudio::AudioSession::getInstance();
    std::vector<double> waits;
    // The waits are recorded and not slept; real ones would add 5 s to the test.
    session->setWaitFunction([&](double seconds) { waits.push_back(seconds); });
    audio->playBackgroundMusic(music.c_str(), true);
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);

    session->interrupt(true);
    EXPECT_TRUE(manager()->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(session->isActive());
    // Playing without a context fails and asks the manager to restore it; still interrupted, it does.
    session->setActiveResult(false);
    const int attemptsBefore = session->activationAttempts();
    session->interrupt(false);
    EXPECT_EQ(session->activationAttempts() - attemptsBefore, 11);
    EXPECT_EQ(waits, std::vector<double>(10, 0.5));
    EXPECT_EQ(alcGetCurrentContext(), context) << "the context comes back even so";
    EXPECT_FALSE(manager()->interrupted());

    // With activation working, the first attempt succeeds and there must be no wait. The list is
    // cleared because it still holds the ten earlier ones.
    session->setActiveResult(true);
    waits.clear();
    session->interrupt(true);
    session->interrupt(false);
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(manager()->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
}

// The manager is told of the interruption directly and is not told of its end; the failed
// playEffect is what brings the context back. The call still answers 0xFEEDFAC, so that one effect
// is not heard.
TEST_F(SimpleAudioEngineTest, BadContextDuringAnInterruptionRestoresIt)
{
    // Loaded while the context exists, so that the play below fails for want of a context and not
    // of a buffer.
    audio->preloadEffect(music.c_str());
    ALCcontext* context = alcGetCurrentContext();
    manager()->audioSessionInterrupted();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    // An effect played now finds no context: the sound engine reports it, the manager restores it.
    EXPECT_EQ(audio->playEffect(music.c_str()), 0xFEEDFACu);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(manager()->interrupted());
}

// The channel notes its position when the application resigns and goes on from there when it
// becomes active, so the test seeks to 0.2 s and follows that position through both notifications.
// A restart from 0 would fail the lower bound of 0.19.
TEST_F(SimpleAudioEngineTest, ResignBehaviourPausesPlayingChannelsAndResumesThemWhereTheyWere)
{
    KiteAudio::NotificationHub* hub = KiteAudio::NotificationHub::getInstance();
    audio->playBackgroundMusic(music.c_str(), true);
    musicPlayer()->setCurrentTime(0.2);
    hub->post(KiteAudio::kWillResignActiveNotification);
    EXPECT_FALSE(manager()->resigned()) << "nothing is observed until asked";
    manager()->setResignBehavior(KiteAudio::KA_AM_RESIGN_BEHAVIOR_PAUSE, true);
    hub->post(KiteAudio::kWillResignActiveNotification);
    EXPECT_TRUE(manager()->resigned());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager()->backgroundMusic()->systemPaused());
    // Where it was: the 0.2 s set, plus the real time that passed while playing on a loaded machine.
    EXPECT_GE(manager()->backgroundMusic()->systemPauseLocation(), 0.19);
    EXPECT_LT(manager()->backgroundMusic()->systemPauseLocation(), 0.45);
    EXPECT_EQ(KiteAudio::AudioSession::getInstance()->category(), "Ambient");
    hub->post(KiteAudio::kDidBecomeActiveNotification);
    EXPECT_FALSE(manager()->resigned());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_GE(musicPlayer()->currentTime(), 0.19);
    EXPECT_LT(musicPlayer()->currentTime(), 0.45);
    EXPECT_FALSE(manager()->backgroundMusic()->systemPaused());
    hub->post(KiteAudio::kWillTerminateNotification);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, DeviceWithoutARouteCountsAsMuted)
{
    KiteAudio::AudioSession* session = KiteAudio::AudioSession::getInstance();
    EXPECT_FALSE(manager()->isDeviceMuted());
    session->setAudioRoute("");
    EXPECT_TRUE(manager()->isDeviceMuted());
    session->setAudioRoute("Headphones");
    EXPECT_FALSE(manager()->isDeviceMuted());
}

TEST_F(SimpleAudioEngineTest, MusicFaderMovesTheChannelVolumeAndPausesAtTheEnd)
{
    audio->playBackgroundMusic(music.c_str(), true);
    KiteAudio::KALongAudioSource* channel = manager()->backgroundMusic();
    KiteAudio::KALongAudioSourceFader* fader =
        KiteAudio::KALongAudioSourceFader::create(channel, KiteAudio::KA_INTERPOLATION_LINEAR, 1.0f, 0.2f);
    ASSERT_NE(fader, nullptr);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.6f);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.2f);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "paused at the end";
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The fader is autoreleased, so it goes here, while the channel it was created for still
    // exists.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}

// A relative name becomes a bundle path when a file of that name is there. A missing file, an
// absolute path and the folder sounds come back as they were given.
TEST(KAUtilities, RelativeNamesResolveInTheBundleFolder)
{
    kite::test::TempFolder temp;
    const std::string bundle = temp.path() + "bundle/";
    temp.write("bundle/sounds/hit.wav", "x");
    // The old instance is destroyed after the path is set, so that the next FileUtils is built
    // with the new folder.
    kite::FileUtilsLinux::setBundlePath(bundle);
    kite::FileUtils::destroyInstance();
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"sounds/hit.wav", bundle + "sounds/hit.wav"},
        {"sounds/miss.wav", "sounds/miss.wav"},
        {"/abs/hit.wav", "/abs/hit.wav"},
        {"sounds", "sounds"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KiteAudio::KAUtilities::fullPathFromRelativePath(c.in), c.out) << c.in;
    kite::FileUtils::destroyInstance();
    kite::FileUtilsLinux::setBundlePath("");
}

// The peek functions are used because the shared accessors could build the stack again and hide
// whether it was gone.
TEST_F(SimpleAudioEngineTest, EndTearsTheStackDownAndTheNextUseBuildsAFreshOne)
{
    audio->playBackgroundMusic(music.c_str(), true);
    audio->preloadEffect(music.c_str());
    SimpleAudioEngine::end();
    EXPECT_EQ(KiteAudio::SimpleAudioEngineLinux::peekSharedEngine(), nullptr);
    EXPECT_EQ(KiteAudio::KAAudioManager::peekSharedManager(), nullptr);
    EXPECT_EQ(KiteAudio::OpenALContext::users(), 0);
    audio = SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The music just started does not count here, as it plays through its own player and not
    // through the buffer manager.
    EXPECT_EQ(platform()->bufferManager()->loadedCount(), 0) << "loaded effects do not survive";
}

// SetUp has already made a manager, and an asynchronous start is accepted from state 0 alone, so
// the stack is ended first. The observer is added before the start so that the announcement cannot
// be missed, and the counter is atomic because another thread is at work.
TEST_F(SimpleAudioEngineTest, ManagerStartsOnAThreadWhenAskedAndAnnouncesIt)
{
    SimpleAudioEngine::end();
    std::atomic<int> announced{0};
    KiteAudio::NotificationHub::getInstance()->addObserver(KiteAudio::kAudioManagerInitialisedNotification, this,
                                                           [&](const std::string&, long) { ++announced; });
    KiteAudio::KAAudioManager::initAsynchronously(KiteAudio::KA_MODE_FX_PLUS_MUSIC);
    EXPECT_TRUE(waitUntil([&] { return announced.load() == 1; }));
    EXPECT_EQ(KiteAudio::KAAudioManager::sharedManagerState(), KiteAudio::KA_AM_STATE_INITIALISED);
    KiteAudio::KAAudioManager::initAsynchronously(KiteAudio::KA_MODE_FX_ONLY); // only from state 0
    KiteAudio::KAAudioManager* made = KiteAudio::KAAudioManager::sharedManager();
    EXPECT_EQ(made->mode(), KiteAudio::KA_MODE_FX_PLUS_MUSIC);
    EXPECT_EQ(announced.load(), 1);
    // The lambda refers to the local counter, so the observer must be removed before the test
    // returns. The fixture's this is the key it was added under.
    KiteAudio::NotificationHub::getInstance()->removeObserver(this);
    audio = SimpleAudioEngine::getInstance();
    EXPECT_EQ(manager(), made) << "the simple engine takes the manager made";
    KiteAudio::KAAudioManager::configure(KiteAudio::KA_MODE_FX_PLUS_MUSIC_UNLESS_OTHER_AUDIO);
}

// The group is muted while still empty, so the targets can have got the mute only by joining. A
// later change goes to the members of that moment: the sound engine leaves while disabled and
// keeps that value when the group is enabled again.
TEST_F(SimpleAudioEngineTest, InterruptTargetGroupFansMuteAndEnableOut)
{
    KiteAudio::KAAudioInterruptTargetGroup* group = KiteAudio::KAAudioInterruptTargetGroup::create();
    group->setMute(true);
    KiteAudio::KALongAudioSource* channel = KiteAudio::KALongAudioSource::create(false);
    group->addAudioInterruptTarget(channel);
    group->addAudioInterruptTarget(platform()->soundEngine());
    EXPECT_TRUE(channel->mute()) << "a new target takes the group's values";
    EXPECT_TRUE(platform()->soundEngine()->mute());
    group->setEnabled(false);
    EXPECT_FALSE(channel->enabled());
    EXPECT_FALSE(platform()->soundEngine()->enabled());
    group->removeAudioInterruptTarget(platform()->soundEngine());
    group->setEnabled(true);
    EXPECT_TRUE(channel->enabled());
    EXPECT_FALSE(platform()->soundEngine()->enabled()) << "removed targets hear nothing more";
    channel->release();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}

// The mix rendered through a loopback device: what plays is the file's tone, and silence follows a stop.
class SimpleAudioEngineOutputTest : public SimpleAudioEngineTest
{
protected:
    // The loopback has to exist before the engine opens its device, or render() would not receive
    // the engine's mix. TearDown goes the other way round, so the engine lets go of the device
    // first.
    void SetUp() override
    {
        loopback = std::make_unique<kite::test::LoopbackAudio>();
        SimpleAudioEngineTest::SetUp();
    }
    void TearDown() override
    {
        SimpleAudioEngineTest::TearDown();
        loopback.reset();
    }
    // Renders frames in steps of 0.05 s, letting the refill thread catch up between steps.
    std::vector<int16_t> renderStreamed(int frames)
    {
        std::vector<int16_t> all;
        const ALuint source = musicPlayer()->source();
        while (frames > 0) {
            const int step = std::min(frames, kite::test::LoopbackAudio::kRate / 20);
            // render() makes samples as fast as it is called, not at playback speed, so without
            // this wait it could use up the queued buffers before the refill thread adds more, and
            // the gap would spoil the tone. When no processed buffer is left on the source, the
            // thread has caught up.
            EXPECT_TRUE(waitUntil([&] {
                ALint processed = 0;
                alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
                return processed == 0;
            })) << "the refill thread refills";
            const std::vector<int16_t> part = loopback->render(step);
            all.insert(all.end(), part.begin(), part.end());
            frames -= step;
        }
        return all;
    }

    std::unique_ptr<kite::test::LoopbackAudio> loopback;
};

TEST_F(SimpleAudioEngineOutputTest, PlayedMusicComesOutAtItsFrequencyAndStopLeavesSilence)
{
    audio->playBackgroundMusic(audioFixture("sine.flac").c_str(), true); // 440 Hz left, 880 Hz right
    const std::vector<int16_t> out = renderStreamed(kite::test::LoopbackAudio::kRate * 4 / 10);
    const int rate = kite::test::LoopbackAudio::kRate;
    EXPECT_NEAR(kite::test::toneFrequency(out, 2, 0, rate), 440.0, 440.0 * 0.02);
    EXPECT_NEAR(kite::test::toneFrequency(out, 2, 1, rate), 880.0, 880.0 * 0.02);
    EXPECT_GT(kite::test::peakLevel(out), 5000);

    audio->stopBackgroundMusic();
    loopback->render(rate / 100); // the mixer's fade-out
    EXPECT_LE(kite::test::peakLevel(loopback->render(rate / 10)), kite::test::kSilenceLevel);
}

TEST_F(SimpleAudioEngineOutputTest, EffectsComeOutAtTheirFrequencyAndVolume)
{
    const unsigned int id = audio->playEffect(audioFixture("sine_mono_16.wav").c_str(), true);
    ASSERT_LT(id, 0xFEEDBABu);
    const int rate = kite::test::LoopbackAudio::kRate;
    const std::vector<int16_t> loud = loopback->render(rate / 5);
    EXPECT_NEAR(kite::test::toneFrequency(loud, 2, 0, rate), 440.0, 440.0 * 0.02);
    audio->setEffectsVolume(0.25f);
    // This stretch is thrown away so that the change to the new gain does not count in the quiet
    // peak.
    loopback->render(rate / 50);
    const std::vector<int16_t> quiet = loopback->render(rate / 5);
    // A quarter of the volume should give a quarter of the peak, within 5 percent of the loud one:
    // a loud peak of 16000 allows 4000, give or take 800.
    EXPECT_NEAR(kite::test::peakLevel(quiet), kite::test::peakLevel(loud) / 4.0, kite::test::peakLevel(loud) * 0.05);
    audio->stopEffect(id);
    loopback->render(rate / 100);
    EXPECT_LE(kite::test::peakLevel(loopback->render(rate / 10)), kite::test::kSilenceLevel);
}

TEST_F(SimpleAudioEngineOutputTest, AacEffectAndMusicComeOutAtTheirTone)
{
    const int rate = kite::test::LoopbackAudio::kRate;
    const unsigned int id = audio->playEffect(audioFixture("sine.aac").c_str(), true);
    ASSERT_LT(id, 0xFEEDBABu) << "the effect loaded";
    const std::vector<int16_t> effect = loopback->render(rate * 4 / 10);
    EXPECT_NEAR(kite::test::toneFrequency(effect, 2, 0, rate), 440.0, 440.0 * 0.03);
    EXPECT_GT(kite::test::peakLevel(effect), 3000);
    // The effect has the same 440 Hz tone as the music, so it is stopped and faded out first, or
    // it could pass for the music.
    audio->stopEffect(id);
    loopback->render(rate / 100);

    audio->playBackgroundMusic(audioFixture("sine.m4a").c_str(), true);
    const std::vector<int16_t> music = renderStreamed(rate * 4 / 10);
    EXPECT_NEAR(kite::test::toneFrequency(music, 2, 0, rate), 440.0, 440.0 * 0.03);
    EXPECT_NEAR(kite::test::toneFrequency(music, 2, 1, rate), 440.0, 440.0 * 0.03);
    EXPECT_GT(kite::test::peakLevel(music), 3000);
}

// Without a device, effects answer with the reserved id and music does not play, but volumes are
// still clamped and remembered. The test does without the fixture, so it ends the engine itself.
TEST(SimpleAudioEngineWithoutDevice, CarriesOnSilentlyAndSaysSoOnce)
{
    // Declared before the engine is fetched and in scope until after end(), so the device is
    // missing for the engine's whole life.
    kite::test::MissingAudioDevice none;
    kite::test::LogCapture log;
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    const std::string file = audioFixture("sine_mono_16.wav");
    EXPECT_EQ(audio->playEffect(file.c_str()), 267312043u);
    audio->preloadEffect(file.c_str());
    audio->playBackgroundMusic(file.c_str(), true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->setEffectsVolume(1.5f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    audio->setBackgroundMusicVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
    audio->stopAllEffects();
    SimpleAudioEngine::end();
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("no sound device") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

} // namespace
