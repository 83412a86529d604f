/*
 * Drives the AudioEngine calls end to end over the OpenAL implementation, mostly with real
 * decoding and playback, and then looks inside at caches, players and AL sources. A play takes one
 * of two paths: a file not yet decoded gives an id in INITIALIZING until a pool thread has read
 * it, while a decoded file gives PLAYING at once. Finish callbacks and failures reach the test
 * thread through scheduler updates, so a test has to wait or run the scheduler before it can see
 * them. The fixture ends the engine after each of its tests, since ids, caches and players are
 * shared state. Two plain tests at the end cover the worker pool and a machine without a sound
 * device.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/AudioEngine.h"
#include "audio/linux/AudioCache.h"
#include "audio/linux/AudioEngineImpl.h"
#include "audio/linux/AudioEngineThreadPool.h"
#include "audio/linux/AudioPlayer.h"
#include "audio/linux/AudioSession.h"
#include "audio/linux/OpenALContext.h"
#include "base/Scheduler.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using kite::experimental::AudioEngine;
using kite::experimental::AudioProfile;
using State = kite::experimental::AudioEngine::AudioState;
using kite::test::audioFixture;
using kite::test::waitUntil;

namespace {

// Time in seconds that fakeClock reports. It moves when a test assigns it, so delays between plays
// are exact and need no sleeping.
double s_now = 0.0;
double fakeClock()
{
    return s_now;
}

// Shared setup for the engine tests. The director is created first because the engine's update
// hangs on the director's scheduler.
class AudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { kite::Director::getInstance(); }
    // The order matters: end() has to release the OpenAL context before users() is compared with
    // 0, and the engine shutdown comes last. The instance cap and the clock are put back so that a
    // test which changed them does not influence the next one, which may count on a cap of 32.
    void TearDown() override
    {
        AudioEngine::end();
        AudioEngine::setMaxAudioInstance(32);
        kite::experimental::detail::setAudioEngineClock(nullptr);
        EXPECT_EQ(KiteAudio::OpenALContext::users(), 0);
        kite::shutdownEngine();
    }
    // Null once end() has run, and a different object after the next start, so tests ask for it
    // each time instead of keeping the pointer.
    kite::experimental::AudioEngineImpl* impl() { return kite::experimental::detail::audioEngineImpl(); }
    // Waits on the test thread. The finish callbacks fire during such waits and on this same
    // thread, so a wait can change more than the state it watches.
    bool waitState(int id, State state)
    {
        return waitUntil([&] { return AudioEngine::getState(id) == state; });
    }

    const std::string shortSound = audioFixture("sine_stereo_16.wav"); // 0.25 s
    const std::string halfSecond = audioFixture("sine_mono_16.wav");   // 0.5 s
};

// Pins both sides of the limit between the two cache modes. At 2 bytes a frame, 524288 frames are
// exactly 1048576 bytes and stay whole in one AL buffer; one more frame switches the file to
// streaming.
TEST_F(AudioEngineTest, OneMebibyteOfPcmIsCachedWholeAndTwoBytesMoreIsStreamed)
{
    kite::test::TempFolder folder;
    const std::string exact = folder.path() + "exact.wav";
    const std::string over = folder.path() + "over.wav";
    kite::test::writeSineWav(exact, 44100, 1, 16, 524288, 440); // 1,048,576 bytes of PCM
    kite::test::writeSineWav(over, 44100, 1, 16, 524289, 440);  // 1,048,578 bytes
    const int whole = AudioEngine::play2d(exact, true);
    const int streamed = AudioEngine::play2d(over, true);
    ASSERT_TRUE(waitState(whole, State::PLAYING));
    ASSERT_TRUE(waitState(streamed, State::PLAYING));

    kite::experimental::AudioCache* wholeCache = impl()->cacheFor(exact);
    ASSERT_NE(wholeCache, nullptr);
    EXPECT_FALSE(wholeCache->isStreaming());
    EXPECT_EQ(wholeCache->_pcmDataSize, 1048576);
    // The decode happens on a pool thread, so the count is read through load(). Equality with the
    // data size shows that the whole file was read.
    EXPECT_EQ(wholeCache->_bytesOfRead.load(), 1048576);
    EXPECT_NE(wholeCache->_alBufferId, 0u);

    kite::experimental::AudioCache* streamCache = impl()->cacheFor(over);
    ASSERT_NE(streamCache, nullptr);
    EXPECT_TRUE(streamCache->isStreaming());
    EXPECT_EQ(streamCache->_pcmDataSize, 1048578);
    // A queue buffer holds a tenth of a second: 44100 / 10 = 4410 frames, and at 2 bytes a frame
    // 8820 bytes.
    EXPECT_EQ(streamCache->_queBufferFrames, 4410u);
    EXPECT_EQ(streamCache->_queBufferBytes, 8820u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(streamCache->_queBufferSize[i], 8820) << i;
    EXPECT_NEAR(AudioEngine::getDuration(streamed), 524289.0 / 44100, 1e-3);
    EXPECT_NEAR(AudioEngine::getDuration(whole), 524288.0 / 44100, 1e-3);
}

// Checks what callers can see before the decode ends: the duration is unknown, the position is 0
// and a seek is refused. These checks must directly follow play2d, because waiting lets the id
// move on to PLAYING.
TEST_F(AudioEngineTest, ShortSoundIsDecodedInOneChunkBeforeItsInstancesStart)
{
    const int id = AudioEngine::play2d(shortSound);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING) << "decoding on the pool";
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.1f));
    ASSERT_TRUE(waitState(id, State::PLAYING));
    kite::experimental::AudioCache* cache = impl()->cacheFor(shortSound);
    EXPECT_EQ(cache->_bytesOfRead.load(), cache->_pcmDataSize);
    // A quarter second at 44100 Hz is 11025 frames, and stereo 16-bit takes 4 bytes a frame, so
    // 44100 bytes in total.
    EXPECT_EQ(cache->_pcmDataSize, 11025 * 4);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 0.25f);
}

// AAC files play through the engine's cache and come out at their tone, in ADTS and in MP4.
TEST_F(AudioEngineTest, AacSoundsComeOutAtTheirTone)
{
    // Set up before the first play2d, because that call starts the engine. It lets the test pull
    // the mixed output as samples instead of listening to a device.
    kite::test::LoopbackAudio loopback;
    for (const char* name : {"sine.aac", "sine.m4a"}) {
        SCOPED_TRACE(name);
        const int id = AudioEngine::play2d(audioFixture(name), true);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        ASSERT_TRUE(waitState(id, State::PLAYING));
        const int rate = kite::test::LoopbackAudio::kRate;
        const std::vector<int16_t> out = loopback.render(rate * 4 / 10);
        // Three percent of 440 Hz allows 426.8 to 453.2 Hz, enough for measuring error but too
        // narrow for a wrong sample rate such as 48000 read as 44100, which would give about 404
        // Hz. The peak check rules out near silence.
        EXPECT_NEAR(kite::test::toneFrequency(out, 2, 0, rate), 440.0, 440.0 * 0.03);
        EXPECT_GT(kite::test::peakLevel(out), 3000);
        // Without this the looping sound would still be mixed into the next file's render.
        AudioEngine::stop(id);
    }
}

// The second play arrives during the decode and joins the same cache, so it waits along with the
// first. The third finds finished data and is PLAYING when play2d returns, with no update in
// between.
TEST_F(AudioEngineTest, InstancesOfOneFileShareOneDecodeAndLaterOnesStartAtOnce)
{
    const int first = AudioEngine::play2d(halfSecond, true);
    const int second = AudioEngine::play2d(halfSecond, true);
    EXPECT_EQ(impl()->cacheCount(), 1);
    EXPECT_EQ(AudioEngine::getState(second), State::INITIALIZING);
    ASSERT_TRUE(waitState(first, State::PLAYING));
    ASSERT_TRUE(waitState(second, State::PLAYING));
    const int third = AudioEngine::play2d(halfSecond, true);
    EXPECT_EQ(AudioEngine::getState(third), State::PLAYING) << "the file was decoded already";
    EXPECT_EQ(impl()->cacheCount(), 1);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(third), 0.5f);
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(second + 1, third);
}

// Also covers the update's own life cycle: it is unscheduled when the last player goes, and the
// next play schedules it again.
TEST_F(AudioEngineTest, FinishCallbackRunsOnTheMainThreadOnceTheSoundEnds)
{
    const int id = AudioEngine::play2d(shortSound);
    std::vector<std::pair<int, std::string>> calls;
    std::thread::id calledOn;
    // Set before any wait runs the scheduler, so the end of the sound cannot slip past. The lambda
    // writes to locals by reference, which works because the wait below keeps them in scope.
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string& path) {
        calls.emplace_back(audioID, path);
        calledOn = std::this_thread::get_id();
        EXPECT_EQ(AudioEngine::getState(audioID), State::ERROR) << "the id is gone when the callback runs";
    });
    ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, id);
    EXPECT_EQ(calls[0].second, shortSound);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_EQ(impl()->playerCount(), 0);
    EXPECT_FALSE(impl()->isUpdateScheduled()) << "no players, no update";
    // Asks the scheduler itself, by key and target, so that the engine's own flag and the real
    // registration are shown to agree.
    EXPECT_FALSE(kite::Director::getInstance()->getScheduler()->isScheduled("AudioEngineImpl::update", impl()));
    const int next = AudioEngine::play2d(shortSound);
    EXPECT_EQ(AudioEngine::getState(next), State::PLAYING);
    EXPECT_TRUE(kite::Director::getInstance()->getScheduler()->isScheduled("AudioEngineImpl::update", impl()));
}

// The callback calls play2d from within the update that is removing the finished player. The file
// is already decoded, so the replay takes a source at once, possibly the one just freed.
TEST_F(AudioEngineTest, FinishCallbackMayStartTheNextSound)
{
    int replays = 0;
    int second = AudioEngine::INVALID_AUDIO_ID;
    const int first = AudioEngine::play2d(shortSound);
    AudioEngine::setFinishCallback(first, [&](int, const std::string& path) {
        ++replays;
        second = AudioEngine::play2d(path, true);
    });
    ASSERT_TRUE(waitUntil([&] { return replays == 1; }));
    ASSERT_NE(second, AudioEngine::INVALID_AUDIO_ID);
    // The new instance may reuse the finished one's source: it must keep playing.
    for (int i = 0; i < 5; ++i)
        kite::test::runScheduler();
    EXPECT_EQ(AudioEngine::getState(second), State::PLAYING);
    ALint state = 0;
    // getState reports the engine's own record; asking OpenAL shows that the source is really
    // running and was not stopped by late cleanup of the first instance.
    alGetSourcei(impl()->playerFor(second)->_alSource, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
}

// Here the callback destroys the engine whose update is still on the call stack. Both sounds have
// the same length and start together, so the second can be due in the same update and must be
// dropped, not reported.
TEST_F(AudioEngineTest, FinishCallbackMayEndTheEngine)
{
    int calls = 0;
    const int first = AudioEngine::play2d(shortSound);
    const int second = AudioEngine::play2d(shortSound);
    const auto endIt = [&](int, const std::string&) {
        ++calls;
        AudioEngine::end();
    };
    AudioEngine::setFinishCallback(first, endIt);
    AudioEngine::setFinishCallback(second, endIt);
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    for (int i = 0; i < 5; ++i)
        kite::test::runScheduler();
    EXPECT_EQ(calls, 1) << "the engine ended with the first callback; the other id went with it";
    EXPECT_EQ(impl(), nullptr);
    EXPECT_EQ(AudioEngine::getState(second), State::ERROR);
    EXPECT_NE(AudioEngine::play2d(shortSound), AudioEngine::INVALID_AUDIO_ID) << "a new engine starts";
}

// Goes through four ways for an id to go away before its sound ends: stop during decoding, stop
// while playing, stopAll and end. They share one counter, which has to stay at 0.
TEST_F(AudioEngineTest, StoppedOrEndedIdsNeverGetTheirFinishCallback)
{
    int calls = 0;
    const auto count = [&](int, const std::string&) { ++calls; };
    // Stopped while its file was still decoding: the decode's end finds no player.
    const int early = AudioEngine::play2d(halfSecond);
    AudioEngine::setFinishCallback(early, count);
    AudioEngine::stop(early);
    EXPECT_EQ(AudioEngine::getState(early), State::ERROR);
    EXPECT_EQ(impl()->playerCount(), 0);
    // The cache outlives its stopped player. Waiting for its decode to finish is what lets the
    // next play of this file be PLAYING immediately.
    ASSERT_TRUE(waitUntil([&] { return impl()->cacheFor(halfSecond)->isFinished(); }));
    // Stopped while playing.
    const int playing = AudioEngine::play2d(halfSecond);
    EXPECT_EQ(AudioEngine::getState(playing), State::PLAYING);
    AudioEngine::setFinishCallback(playing, count);
    AudioEngine::stop(playing);
    // Stopped as a whole, and ended with the engine.
    const int all = AudioEngine::play2d(shortSound);
    AudioEngine::setFinishCallback(all, count);
    AudioEngine::stopAll();
    const int ended = AudioEngine::play2d(shortSound);
    AudioEngine::setFinishCallback(ended, count);
    AudioEngine::end();
    // Half a second is twice the length of the short sound, so an instance that had wrongly
    // survived would have time to finish and call back.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        kite::test::runScheduler();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(calls, 0);
}

// play2d accepts the file because it exists; the failure shows up later, and both waiting ids get
// their finish callback. The failed cache is removed, so a later play tries the decode again
// instead of reusing the bad result.
TEST_F(AudioEngineTest, FileThatIsNotAudioFailsItsIdsAtTheNextUpdateAndDecodesAgainLater)
{
    const std::string bad = audioFixture("not_audio.ogg");
    // googletest allows one stdout capture at a time, so each CaptureStdout must be closed by
    // GetCapturedStdout before the next one begins.
    testing::internal::CaptureStdout();
    const int a = AudioEngine::play2d(bad);
    const int b = AudioEngine::play2d(bad);
    ASSERT_NE(a, AudioEngine::INVALID_AUDIO_ID) << "the file exists; its decode fails later";
    std::vector<int> finished;
    AudioEngine::setFinishCallback(a, [&](int id, const std::string&) { finished.push_back(id); });
    AudioEngine::setFinishCallback(b, [&](int id, const std::string&) { finished.push_back(id); });
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("void kite::experimental::AudioCache::readDataTask()"), std::string::npos) << out;
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    EXPECT_EQ(impl()->cacheCount(), 0) << "the failed decode is dropped";
    // Nothing is reported twice.
    for (int i = 0; i < 5; ++i)
        kite::test::runScheduler();
    EXPECT_EQ(finished.size(), 2u);
    testing::internal::CaptureStdout();
    const int again = AudioEngine::play2d(bad);
    EXPECT_EQ(impl()->cacheCount(), 1) << "decoded anew";
    // This id has no finish callback, so the end of its failure is recognised by the player list
    // becoming empty.
    ASSERT_TRUE(waitUntil([&] { return impl()->playerCount() == 0; }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(AudioEngine::getState(again), State::ERROR);
    // A three-channel file is refused with the unsupported-format line.
    testing::internal::CaptureStdout();
    const int three = AudioEngine::play2d(audioFixture("sine_3ch.wav"));
    ASSERT_TRUE(waitUntil([&] { return impl()->playerCount() == 0; }));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("void kite::experimental::AudioCache::readDataTask(): "
                                                          "Unsupported Format, channel count is greater than stereo"),
              std::string::npos);
    EXPECT_EQ(AudioEngine::getState(three), State::ERROR);
}

// An Ogg cut short once made its decoder thread throw, which ended the process.
TEST_F(AudioEngineTest, TruncatedOggFailsItsIdAndTheNextSoundPlays)
{
    // The decoder's message goes to stdout. It is collected after the finish callback has run, by
    // which time the decode is over and the line has been written.
    testing::internal::CaptureStdout();
    const int cut = AudioEngine::play2d(audioFixture("truncated.ogg"));
    ASSERT_NE(cut, AudioEngine::INVALID_AUDIO_ID);
    bool finished = false;
    AudioEngine::setFinishCallback(cut, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("truncated.ogg: no sound in the file (is it cut short?)"), std::string::npos) << out;
    EXPECT_EQ(AudioEngine::getState(cut), State::ERROR);
    // A normal play afterwards shows that the failed decode left the engine and its workers
    // usable.
    const int next = AudioEngine::play2d(halfSecond);
    ASSERT_NE(next, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(waitState(next, State::PLAYING));
}

// A refused value must leave the setting as it was. Through the cases the setting reads 32, 32,
// 32, 32, 1, 2.
TEST_F(AudioEngineTest, MaxInstanceSettingAcceptsOneTo32)
{
    const struct
    {
        int value;
        bool accepted;
    } cases[] = {{0, false}, {33, false}, {-1, false}, {32, true}, {1, true}, {2, true}};
    int expected = AudioEngine::getMaxAudioInstance();
    EXPECT_EQ(expected, 32);
    for (const auto& c : cases) {
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.value), c.accepted) << c.value;
        if (c.accepted)
            expected = c.value;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), expected) << c.value;
    }
    // The last case left the cap at 2, so two looping plays fit and the third is refused. They
    // loop so that none can end and free a place during the check.
    kite::test::LogCapture log;
    ASSERT_NE(AudioEngine::play2d(halfSecond, true), AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(AudioEngine::play2d(halfSecond, true), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(halfSecond, true), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("Fail to play " + halfSecond + " cause by limited max instance of AudioEngine"));
}

// Separates two limits that happen to be the same number: the configurable cap and the supply of
// AL sources.
TEST_F(AudioEngineTest, Only32SourcesExistWhateverTheCap)
{
    std::vector<int> ids;
    for (int i = 0; i < 32; ++i) {
        ids.push_back(AudioEngine::play2d(halfSecond, true));
        ASSERT_NE(ids.back(), AudioEngine::INVALID_AUDIO_ID) << i;
    }
    EXPECT_EQ(AudioEngine::play2d(halfSecond, true), AudioEngine::INVALID_AUDIO_ID);
    // Calling the implementation directly goes around the cap checked by AudioEngine::play2d, so
    // this refusal comes from having no source left.
    EXPECT_EQ(impl()->play2d(halfSecond, true, 1.0f), AudioEngine::INVALID_AUDIO_ID) << "no free source";
    AudioEngine::stop(ids[5]);
    EXPECT_NE(AudioEngine::play2d(halfSecond, true), AudioEngine::INVALID_AUDIO_ID) << "a stopped id frees its source";
}

TEST_F(AudioEngineTest, ProfileLimitsInstancesAndStartsWithAnInjectedClock)
{
    // Must be in place before the first play, so that the start times remembered for a profile all
    // come from the same clock.
    kite::experimental::detail::setAudioEngineClock(fakeClock);
    kite::test::LogCapture log;
    AudioProfile single;
    single.name = "single";
    single.maxInstances = 1;
    s_now = 10.0;
    const int first = AudioEngine::play2d(halfSecond, true, 1.0f, &single);
    ASSERT_NE(first, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getProfile(first), AudioEngine::getProfile("single"));
    EXPECT_EQ(AudioEngine::getProfile("single")->maxInstances, 1u);
    EXPECT_EQ(AudioEngine::play2d(halfSecond, true, 1.0f, &single), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("Fail to play " + halfSecond + " cause by limited max instance of AudioProfile"));
    AudioEngine::stop(first);
    EXPECT_NE(AudioEngine::play2d(halfSecond, true, 1.0f, &single), AudioEngine::INVALID_AUDIO_ID);
    // The latest options for a name win.
    AudioProfile wider = single;
    // One instance is still running under this name, so the play below succeeds only if the new
    // limit of 3 replaces the old limit of 1.
    wider.maxInstances = 3;
    EXPECT_NE(AudioEngine::play2d(halfSecond, true, 1.0f, &wider), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getProfile("single")->maxInstances, 3u);

    AudioProfile spaced;
    spaced.name = "spaced";
    spaced.minDelay = 0.5;
    // The delay counts from the last play that started, not from the last attempt. 20.2 is 0.2 s
    // after 20.0 and is refused; 20.6 is 0.6 s after 20.0 and plays; 21.0 is 0.4 s after 20.6 and
    // is refused; 21.2 is 0.6 s after 20.6 and plays, although an attempt was made 0.2 s earlier.
    const struct
    {
        double at;
        bool plays;
    } steps[] = {{20.0, true}, {20.2, false}, {20.6, true}, {21.0, false}, {21.2, true}};
    for (const auto& step : steps) {
        s_now = step.at;
        const int id = AudioEngine::play2d(shortSound, false, 1.0f, &spaced);
        EXPECT_EQ(id != AudioEngine::INVALID_AUDIO_ID, step.plays) << step.at;
    }
    EXPECT_TRUE(log.contains("Fail to play " + shortSound + " cause by limited minimum delay"));
    EXPECT_EQ(AudioEngine::getProfile("never used"), nullptr);
}

// The returned pointer is the engine's live object, so a change through it takes effect on the
// next play. Passing it explicitly counts against the same limit as passing no profile.
TEST_F(AudioEngineTest, DefaultProfileAppliesToPlaysWithoutOne)
{
    AudioProfile* defaults = AudioEngine::getDefaultProfile();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->name, "");
    // Zero means no limit: plays without a profile can fill all 32 sources.
    EXPECT_EQ(defaults->maxInstances, 0u);
    EXPECT_EQ(defaults->minDelay, 0.0);
    EXPECT_EQ(AudioEngine::getDefaultProfile(), defaults);
    defaults->maxInstances = 1;
    const int id = AudioEngine::play2d(halfSecond, true);
    EXPECT_EQ(AudioEngine::getProfile(id), defaults);
    EXPECT_EQ(AudioEngine::play2d(halfSecond, true), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(halfSecond, true, 1.0f, defaults), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, VolumeLoopPauseAndResumeFollowTheStateTable)
{
    // Volumes are clamped to the range 0 to 1, so 3.0 is stored as 1.0 and the later -2.0 as 0.0.
    const int id = AudioEngine::play2d(halfSecond, true, 3.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    ASSERT_TRUE(waitState(id, State::PLAYING));
    const ALuint source = impl()->playerFor(id)->_alSource;
    auto alState = [&] {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    };
    AudioEngine::setVolume(id, -2.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
    // Starts at a value the source cannot have, so a query that wrote nothing would fail the
    // comparison with 0.
    ALfloat gain = -1;
    alGetSourcef(source, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    AudioEngine::setLoop(id, false);
    EXPECT_FALSE(AudioEngine::isLoop(id));
    AudioEngine::setLoop(id, true);

    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING) << "resuming a playing id does nothing";
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    EXPECT_EQ(alState(), AL_PAUSED);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    AudioEngine::resume(id);
    EXPECT_EQ(alState(), AL_PLAYING);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);

    // The sound is 0.5 s long, so 0.3 is inside it. The tolerance covers the playback that goes on
    // between the seek and the reading.
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.3f));
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.3f, 0.05f);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);

    // Getters on a stopped id answer with fixed fallbacks: no loop, volume 0, no profile, unknown
    // duration. The first two also log the id.
    kite::test::LogCapture log;
    EXPECT_FALSE(AudioEngine::isLoop(id));
    EXPECT_EQ(AudioEngine::getVolume(id), 0.0f);
    EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance " + std::to_string(id) + " is non-existent"));
    EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance " + std::to_string(id) + " is non-existent"));
    EXPECT_EQ(AudioEngine::getProfile(id), nullptr);
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
}

TEST_F(AudioEngineTest, MissingFilesAndUnknownIdsAreRefusedQuietly)
{
    kite::test::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d("/no/such/file.wav"), AudioEngine::INVALID_AUDIO_ID);
    // A missing file must leave no log line. This is checked before the calls with an unknown id,
    // which are not held to the same silence.
    EXPECT_TRUE(log.lines().empty());
    AudioEngine::pause(77);
    AudioEngine::resume(77);
    AudioEngine::stop(77);
    AudioEngine::setVolume(77, 0.5f);
    AudioEngine::setLoop(77, true);
    AudioEngine::setFinishCallback(77, [](int, const std::string&) {});
    EXPECT_EQ(AudioEngine::getState(77), State::ERROR);
    EXPECT_FALSE(AudioEngine::setCurrentTime(77, 1.0f));
    EXPECT_EQ(AudioEngine::getCurrentTime(77), 0.0f);
}

// Seeks close to the end to avoid playing 13.6 seconds, then watches both outcomes: the single
// play finishes and loses its id, the looping one starts over and stays PLAYING.
TEST_F(AudioEngineTest, StreamedInstanceEndsAtItsEndOrWrapsWhenLooping)
{
    kite::test::TempFolder folder;
    const std::string path = folder.path() + "long.wav";
    // 600000 frames at 2 bytes are 1200000 bytes, above the 1048576 that are cached whole.
    kite::test::writeSineWav(path, 44100, 1, 16, 600000, 440); // 13.6 s, streamed
    const int once = AudioEngine::play2d(path, false);
    ASSERT_TRUE(waitState(once, State::PLAYING));
    const float duration = AudioEngine::getDuration(once);
    // Valid positions run from 0 up to but not including the duration.
    EXPECT_FALSE(AudioEngine::setCurrentTime(once, duration)) << "at the end is past the end";
    EXPECT_TRUE(AudioEngine::setCurrentTime(once, 0.0f));
    EXPECT_TRUE(AudioEngine::setCurrentTime(once, duration - 0.4f));
    bool finished = false;
    AudioEngine::setFinishCallback(once, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(AudioEngine::getState(once), State::ERROR);

    const int looping = AudioEngine::play2d(path, true);
    EXPECT_EQ(AudioEngine::getState(looping), State::PLAYING);
    EXPECT_TRUE(AudioEngine::setCurrentTime(looping, duration - 0.3f));
    // After a seek to about 13.3 s, a position below 1 s can come only from going round to the
    // start.
    ASSERT_TRUE(waitUntil([&] { return AudioEngine::getCurrentTime(looping) < 1.0f; })) << "wrapped to the start";
    for (int i = 0; i < 5; ++i)
        kite::test::runScheduler();
    EXPECT_EQ(AudioEngine::getState(looping), State::PLAYING);
    EXPECT_GT(impl()->playerFor(looping)->lastWakeHeadroomMs(), 0.0);
}

// Both sounds loop, so an id that disappears was removed by the uncache call and did not just run
// out.
TEST_F(AudioEngineTest, UncacheStopsTheFilesInstancesAndDropsItsData)
{
    const int a = AudioEngine::play2d(halfSecond, true);
    const int b = AudioEngine::play2d(shortSound, true);
    ASSERT_TRUE(waitState(a, State::PLAYING));
    ASSERT_TRUE(waitState(b, State::PLAYING));
    AudioEngine::uncache(halfSecond);
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(b), State::PLAYING);
    EXPECT_EQ(impl()->cacheFor(halfSecond), nullptr);
    EXPECT_NE(impl()->cacheFor(shortSound), nullptr);
    // Uncaching a file while it still decodes waits for (or cancels) its decode.
    const int decoding = AudioEngine::play2d(halfSecond, true);
    AudioEngine::uncache(halfSecond);
    EXPECT_EQ(AudioEngine::getState(decoding), State::ERROR);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getState(b), State::ERROR);
    EXPECT_EQ(impl()->cacheCount(), 0);
    EXPECT_EQ(impl()->playerCount(), 0);
    // Updates after everything is gone give leftover work from the cancelled decode a chance to
    // surface.
    for (int i = 0; i < 5; ++i)
        kite::test::runScheduler();
}

// Both engines hand out id 0, which would expose any leftover record: the old one was PLAYING at
// volume 0.5 and looping, the new one has to be INITIALIZING at 0.8 and not looping. The
// one-instance profile would likewise refuse the second play if it still counted the old id.
TEST_F(AudioEngineTest, EndForgetsEveryIdSoTheNextOnesNeverCollide)
{
    AudioProfile single;
    single.name = "one at a time";
    single.maxInstances = 1;
    const int before = AudioEngine::play2d(halfSecond, true, 0.5f, &single);
    ASSERT_EQ(before, 0);
    ASSERT_TRUE(waitState(before, State::PLAYING));
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(before), State::ERROR);
    EXPECT_EQ(impl(), nullptr);
    const int after = AudioEngine::play2d(shortSound, false, 0.8f, &single);
    EXPECT_EQ(after, 0) << "ids count from 0 again";
    EXPECT_EQ(AudioEngine::getState(after), State::INITIALIZING) << "a fresh record, not the old one";
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(after), 0.8f);
    EXPECT_FALSE(AudioEngine::isLoop(after));
    ASSERT_TRUE(waitState(after, State::PLAYING));
    AudioEngine::stop(after);
    EXPECT_NE(AudioEngine::play2d(shortSound, false, 1.0f, &single), AudioEngine::INVALID_AUDIO_ID)
        << "the profile holds no stale id";
}

// Ends the engine at different moments of the decode: rounds 0 and 2 right after the plays, round
// 1 once the first file plays or the wait gives up.
TEST_F(AudioEngineTest, EndWhileFilesDecodeJoinsEveryThread)
{
    kite::test::TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(folder.path() + "f" + std::to_string(i) + ".wav");
        // At 4 bytes a frame the files hold 800000, 1040000, 1280000 and 1520000 bytes, so two are
        // cached whole and two are streamed, and end() has to cope with both kinds.
        kite::test::writeSineWav(paths.back(), 44100, 2, 16, 200000 + i * 60000, 440);
    }
    for (int round = 0; round < 3; ++round) {
        for (const std::string& path : paths)
            ASSERT_NE(AudioEngine::play2d(path, true), AudioEngine::INVALID_AUDIO_ID);
        // Id 0 is the first file in each round because ids restart with each engine. The result of
        // the wait is ignored, since a slow decode is just another valid moment to end.
        if (round == 1)
            waitUntil([&] { return AudioEngine::getState(0) == State::PLAYING; }, 2.0);
        AudioEngine::end();
        EXPECT_EQ(KiteAudio::OpenALContext::users(), 0);
        for (int i = 0; i < 3; ++i)
            kite::test::runScheduler();
    }
}

// An interruption takes the context off current without destroying it: the same context is current
// again afterwards, and new sounds play.
TEST_F(AudioEngineTest, InterruptionSwitchesTheContextOffAndBackOn)
{
    ASSERT_TRUE(AudioEngine::lazyInit());
    KiteAudio::AudioSession* session = KiteAudio::AudioSession::getInstance();
    // The session is a shared instance, so its state is reset before the test and again at the end
    // for those that follow.
    session->reset();
    ASSERT_NE(alcGetCurrentContext(), nullptr);
    session->interrupt(true);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    session->interrupt(false);
    EXPECT_EQ(alcGetCurrentContext(), KiteAudio::OpenALContext::context());
    EXPECT_TRUE(session->isActive()) << "the session is activated again";
    const int id = AudioEngine::play2d(shortSound);
    EXPECT_TRUE(waitState(id, State::PLAYING));
    session->reset();
}

// Each task blocks until released, so a worker that has taken one cannot take another. Seven
// started tasks therefore need seven workers; with the initial six, the count would stop at 6 and
// the wait below would time out.
TEST(AudioEngineThreadPool, GrowsByOneWorkerWhenEveryWorkerIsBusy)
{
    kite::experimental::AudioEngineThreadPool pool;
    EXPECT_EQ(pool.workerCount(), 6);
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    bool release = false;
    for (int i = 0; i < 7; ++i) {
        pool.addTask([&] {
            std::unique_lock<std::mutex> guard(lock);
            ++started;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
        });
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        // A non-fatal check on purpose of order: the release below has to happen even when it
        // fails, or the blocked tasks would wait forever.
        EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return started == 7; }));
        release = true;
        changed.notify_all();
    }
    EXPECT_EQ(pool.workerCount(), 7) << "the seventh task started a seventh worker";
    // The tasks refer to the mutex and condition variable, which are declared after the pool and
    // so destroyed before it. The pool is stopped while they still exist.
    pool.destroy();
    std::atomic<int> later{0};
    pool.addTask([&] { ++later; }); // a stopped pool takes nothing
    EXPECT_EQ(pool.workerCount(), 7);
    EXPECT_EQ(later.load(), 0);
}

// Does not use the fixture; the missing device is set up before anything starts the engine.
// Stopping, uncaching and ending must also work when no engine could start.
TEST(AudioEngineWithoutDevice, RefusesEveryPlaySilently)
{
    kite::test::MissingAudioDevice none;
    kite::test::LogCapture log;
    EXPECT_FALSE(AudioEngine::lazyInit());
    EXPECT_EQ(AudioEngine::play2d(audioFixture("sine_mono_16.wav")), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(audioFixture("sine_mono_16.wav")), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::stopAll();
    AudioEngine::uncacheAll();
    AudioEngine::end();
    // Three calls above try to start the engine, yet the message may appear once, so a game
    // without sound does not fill its log.
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("no sound device") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

} // namespace
