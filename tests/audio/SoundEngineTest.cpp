/*
 * Drives the sound engine directly, below the simple audio facade: source slots and groups, the
 * buffer table, master gain, source handles, loads on a thread, and fades. The fixture creates an
 * engine for a test and loads a one-second tone as sound 0, and the results are judged by what
 * playSound returns and by what OpenAL reports. playSound answers with a source name, with
 * KA_PLAY_MUTED for a sound that may not or cannot play, or with KA_PLAY_NO_SOURCE when no slot is
 * to be had. KA_PLAY_MUTED is the smaller of the two, so a result below it means a real source.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/linux/KAOpenALSupport.h"
#include "audio/linux/KAPropertyModifier.h"
#include "audio/linux/KASoundEngine.h"
#include "audio/linux/KASoundSource.h"
#include "audio/linux/NotificationHub.h"
#include "audio/linux/OpenALContext.h"
#include "base/AutoreleasePool.h"
#include "support/AudioTestSupport.h"

using namespace KiteAudio;
using kite::test::audioFixture;

namespace {

// One second of looping 16-bit mono silence-free data keeps a source playing for the test.
std::vector<int16_t> toneData(int frames)
{
    std::vector<int16_t> data(static_cast<size_t>(frames));
    // A sawtooth that repeats after 100 frames, 441 Hz at a rate of 44100. It stays inside 16
    // bits, running from -15000 at i = 0 to 99 * 300 - 15000 = 14700.
    for (int i = 0; i < frames; ++i)
        data[i] = static_cast<int16_t>((i % 100) * 300 - 15000);
    return data;
}

class SoundEngineTest : public ::testing::Test
{
protected:
    // 88200 is the tone's size in bytes, 44100 frames of one 16-bit channel, so sound 0 lasts one
    // second.
    void SetUp() override
    {
        engine = KASoundEngine::create();
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(engine->functioning()) << "ALSOFT_DRIVERS=null gives a device";
        const std::vector<int16_t> tone = toneData(44100);
        ASSERT_TRUE(engine->loadBufferFromData(0, tone.data(), KA_FORMAT_MONO16, 88200, 44100));
    }
    // The pool is cleared first, so autoreleased faders and handles go while the engine they point
    // to still exists. The release then has to give up the last use of the context.
    void TearDown() override
    {
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        engine->release();
        EXPECT_EQ(OpenALContext::users(), 0);
    }
    ALint state(ALuint source)
    {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }

    KASoundEngine* engine = nullptr;
};

TEST_F(SoundEngineTest, StartsWith32SourcesInOneGroupAnd64Buffers)
{
    EXPECT_EQ(engine->sourceTotal(), KA_MAX_SOURCES);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), KA_INITIAL_BUFFERS);
    EXPECT_EQ(engine->openALContext(), OpenALContext::context());
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_EQ(engine->bufferState(1), KA_BUFFER_EMPTY);
}

// The sounds loop, so the 32 slots are still busy when the next sound is asked for. Slots are
// taken in turn, so that request gets slot 0 back and the following one slot 1, the two that
// started longest ago.
TEST_F(SoundEngineTest, The33rdEffectStealsTheSourceUsedLongestAgo)
{
    std::vector<ALuint> sources;
    for (int i = 0; i < KA_MAX_SOURCES; ++i) {
        const ALuint source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
        ASSERT_NE(source, KA_PLAY_NO_SOURCE);
        ASSERT_NE(source, KA_PLAY_MUTED);
        sources.push_back(source);
    }
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(std::unique(sources.begin(), sources.end()), sources.end()) << "32 distinct sources";
    const ALuint first = engine->sourceIdAt(0);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), first) << "wraps to the first slot handed out";
    EXPECT_EQ(state(first), AL_PLAYING) << "cut off and restarted with the new effect";
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), engine->sourceIdAt(1));
    engine->stopAllSounds();
}

// Group 0 gets slots 0 and 1 and group 1 slots 2 to 4, so three looping sounds fill group 1 and
// slot 3 is its middle one. Being non-interruptible, the group refuses a fourth sound instead of
// cutting one off.
TEST_F(SoundEngineTest, FullNonInterruptibleGroupAnswersNoSource)
{
    const int counts[] = {2, 3};
    ASSERT_TRUE(engine->defineSourceGroups(counts, 2));
    engine->setSourceGroupNonInterruptible(1, true);
    for (int i = 0; i < 3; ++i)
        ASSERT_LT(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, true), KA_PLAY_MUTED);
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, true), KA_PLAY_NO_SOURCE);
    EXPECT_EQ(KA_PLAY_NO_SOURCE, 267313068u);
    // The group's sources come after group 0's two.
    engine->stopSound(engine->sourceIdAt(3));
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, true), engine->sourceIdAt(3)) << "a stopped one is free";
    // The interruptible group 0 is unaffected.
    EXPECT_LT(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
    EXPECT_EQ(engine->playSound(0, 7, 1.0f, 0.0f, 1.0f, false), KA_PLAY_NO_SOURCE) << "no such group";
    engine->stopAllSounds();
}

// 20 + 13 asks for 33 sources where there are 32. In the value list the sizes come out as 4, 0 and
// 2, so group 1 has no slot to give and group 2 starts at slot 4.
TEST_F(SoundEngineTest, GroupDefinitionsThatNameMissingSourcesAreRefused)
{
    const int tooMany[] = {20, 13};
    EXPECT_FALSE(engine->defineSourceGroups(tooMany, 2));
    const int negative[] = {-1};
    EXPECT_FALSE(engine->defineSourceGroups(negative, 1));
    EXPECT_EQ(engine->sourceGroupTotal(), 1) << "the old groups stay";
    kite::ValueVector counts{kite::Value(4), kite::Value("x"), kite::Value(2.0)};
    ASSERT_TRUE(engine->defineSourceGroups(counts));
    EXPECT_EQ(engine->sourceGroupTotal(), 3);
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), KA_PLAY_NO_SOURCE) << "a non-number counts 0";
    EXPECT_EQ(engine->playSound(0, 2, 1.0f, 0.0f, 1.0f, false), engine->sourceIdAt(4));
    engine->stopAllSounds();
}

// A sound id needs a table of at least id + 1 entries, reached in steps of 16 from 64. Sound 64
// needs 65 and gives 80, 95 still fits in 96, and 130 needs 131, so the table grows past 112 and
// 128 to 144.
TEST_F(SoundEngineTest, BufferTableGrowsInStepsOf16)
{
    const std::vector<int16_t> tone = toneData(100);
    const struct
    {
        int soundId;
        int totalAfter;
    } cases[] = {{64, 80}, {80, 96}, {95, 96}, {130, 144}};
    for (const auto& c : cases) {
        ASSERT_TRUE(engine->loadBufferFromData(c.soundId, tone.data(), KA_FORMAT_MONO16, 200, 44100)) << c.soundId;
        EXPECT_EQ(engine->bufferTotal(), c.totalAfter) << c.soundId;
        EXPECT_TRUE(engine->validateBufferId(c.soundId));
    }
    EXPECT_FALSE(engine->loadBufferFromData(-1, tone.data(), KA_FORMAT_MONO16, 200, 44100));
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, KA_FORMAT_MONO16, 200, 44100));
    EXPECT_EQ(engine->bufferState(5), KA_BUFFER_FAILED);
    EXPECT_EQ(engine->playSound(5, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
}

// Ids start at 0, so 96 entries end at id 95 and sound 96 needs one step more: 64, 80, 96, 112.
TEST_F(SoundEngineTest, Loading96IntoA64TableGrowsItTo112)
{
    const std::vector<int16_t> tone = toneData(100);
    ASSERT_TRUE(engine->loadBufferFromData(96, tone.data(), KA_FORMAT_MONO16, 200, 44100));
    EXPECT_EQ(engine->bufferTotal(), 112);
}

// Two sources share the buffer, and OpenAL refuses to delete a buffer that is attached to a
// source, so unloading has to stop and detach both. The emptied entry then answers with the muted
// id.
TEST_F(SoundEngineTest, UnloadingABufferStopsEverySourcePlayingIt)
{
    const ALuint a = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const ALuint b = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(state(a), AL_PLAYING);
    ASSERT_EQ(state(b), AL_PLAYING);
    ALint bufferBefore = 0;
    alGetSourcei(a, AL_BUFFER, &bufferBefore);
    ASSERT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(state(a), AL_STOPPED);
    EXPECT_EQ(state(b), AL_STOPPED);
    ALint attached = -1;
    alGetSourcei(a, AL_BUFFER, &attached);
    EXPECT_EQ(attached, 0);
    EXPECT_EQ(engine->bufferState(0), KA_BUFFER_EMPTY);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
    EXPECT_FALSE(engine->unloadBuffer(500));
    // The entry loads again under its fresh buffer name.
    const std::vector<int16_t> tone = toneData(100);
    EXPECT_TRUE(engine->loadBufferFromData(0, tone.data(), KA_FORMAT_MONO16, 200, 44100));
}

// Duration is bytes / (channels * bytes per sample * rate): 22050 bytes of 8-bit stereo at 22050
// Hz last 22050 / (2 * 1 * 22050) = 0.5 s. The vector holds 176400 bytes, enough for the largest
// case. Empty and out-of-range entries answer -1.
TEST_F(SoundEngineTest, DurationsComeFromByteCountsAndFormats)
{
    const std::vector<int16_t> data(176400 / 2);
    const struct
    {
        ALenum format;
        ALsizei bytes;
        ALsizei rate;
        float seconds;
    } cases[] = {
        {KA_FORMAT_STEREO16, 176400, 44100, 1.0f},
        {KA_FORMAT_MONO16, 88200, 44100, 1.0f},
        {KA_FORMAT_STEREO8, 22050, 22050, 0.5f},
        {KA_FORMAT_MONO8, 11025, 22050, 0.5f},
    };
    int soundId = 10;
    for (const auto& c : cases) {
        ASSERT_TRUE(engine->loadBufferFromData(soundId, data.data(), c.format, c.bytes, c.rate));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(soundId), c.seconds) << std::hex << c.format;
        EXPECT_EQ(engine->bufferSizeInBytes(soundId), c.bytes);
        EXPECT_EQ(engine->bufferFrequencyInHertz(soundId), c.rate);
        ++soundId;
    }
    EXPECT_EQ(engine->bufferDurationInSeconds(40), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(40), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(-3), -1);
}

TEST_F(SoundEngineTest, FilesLoadThroughTheDecoders)
{
    ASSERT_TRUE(engine->loadBuffer(3, audioFixture("sine_stereo_8.wav")));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), 0.5f);
    ASSERT_TRUE(engine->loadBuffer(4, audioFixture("sine.ogg")));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(4), 0.5f);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine->loadBuffer(5, audioFixture("lying_header.wav")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine->bufferState(5), KA_BUFFER_FAILED);
}

// Muting sets the listener gain to 0 while the engine keeps the wanted gain. A gain set during the
// mute replaces the kept one, so the second unmute gives 0.3 and not 0.6.
TEST_F(SoundEngineTest, MutedMasterGainIsKeptForTheUnmute)
{
    engine->setMasterGain(0.6f);
    engine->setMute(true);
    ALfloat listener = -1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.6f) << "reads the kept gain while muted";
    engine->setMute(false);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.6f);

    engine->setMute(true);
    engine->setMasterGain(0.3f);
    engine->setMute(false);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.3f);
}

// The engine's switch and the group's switch work alike: turning one off stops what is playing
// under it and makes playSound answer with the muted id until it is turned on again.
TEST_F(SoundEngineTest, DisabledEngineOrGroupPlaysNothing)
{
    const ALuint playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine->setEnabled(false);
    EXPECT_EQ(state(playing), AL_STOPPED) << "disabling stops all sounds";
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
    EXPECT_EQ(KA_PLAY_MUTED, 267312043u);
    engine->setEnabled(true);

    const ALuint again = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(state(again), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_LT(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
    engine->stopAllSounds();
}

TEST_F(SoundEngineTest, PauseResumeAndStopActOnTheNamedSource)
{
    const ALuint source = engine->playSound(0, 0, 1.0f, 0.5f, 0.8f, true);
    ALfloat gain = 0, x = 0, y = 0, z = 0;
    alGetSourcef(source, AL_GAIN, &gain);
    alGetSource3f(source, AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(gain, 0.8f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    engine->resumeSound(source);
    EXPECT_EQ(state(source), AL_PLAYING) << "resuming a playing source changes nothing";
    engine->pauseSound(source);
    EXPECT_EQ(state(source), AL_PAUSED);
    engine->resumeSound(source);
    EXPECT_EQ(state(source), AL_PLAYING);
    engine->pauseAllSounds();
    EXPECT_EQ(state(source), AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(state(source), AL_PLAYING);
    // The reserved ids name no source: the error OpenAL raises is dropped.
    for (ALuint reserved : {KA_PLAY_MUTED, KA_PLAY_NO_SOURCE}) {
        engine->stopSound(reserved);
        engine->pauseSound(reserved);
        engine->resumeSound(reserved);
        // alGetError returns the stored error and clears it, so AL_NO_ERROR here means the engine
        // has already fetched the one its call raised.
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    engine->stopSound(source);
    EXPECT_EQ(state(source), AL_STOPPED);
}

TEST_F(SoundEngineTest, SoundSourceHandleLocksItsSlotUntilReleased)
{
    KASoundSource* handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    // The retain keeps the handle alive through the pool's clear, so the release further down is
    // what destroys it and unlocks the slot.
    handle->retain();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    const ALuint held = handle->sourceId();
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), 1.0f);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.0f);
    EXPECT_FALSE(handle->looping());
    // 64 plays go round the 32 slots twice, so a slot that was not locked would come up.
    for (int i = 0; i < 2 * KA_MAX_SOURCES; ++i)
        EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), held) << "a locked slot is never handed out";
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->isPlaying());
    handle->setMute(true);
    handle->setGain(0.4f);
    ALfloat gain = -1;
    alGetSourcef(held, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    handle->setMute(false);
    EXPECT_FLOAT_EQ(handle->gain(), 0.4f);
    handle->setEnabled(false);
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_FALSE(handle->play()) << "a disabled handle does not play";
    handle->release();
    bool handedOut = false;
    for (int i = 0; i < KA_MAX_SOURCES; ++i)
        handedOut = handedOut || engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false) == held;
    EXPECT_TRUE(handedOut) << "unlocked when the handle went";
    engine->stopAllSounds();
    EXPECT_EQ(engine->soundSourceForSound(40, 0), nullptr) << "no such buffer";
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(SoundEngineTest, AsynchronousLoadsReportProgressAndCompletion)
{
    std::atomic<int> completions{0};
    // The observer is added before the loads start and removed before the counter it refers to
    // goes out of scope. The counter is atomic because the loads run apart from this thread.
    NotificationHub::getInstance()->addObserver(kAsynchLoadCompleteNotification, this,
                                                [&](const std::string&, long) { ++completions; });
    // The third file cannot be decoded, yet it counts towards the progress, which reaches 1.0 with
    // entry 22 marked as failed.
    engine->loadBuffersAsynchronously(
        {{20, audioFixture("sine_mono_16.wav")}, {21, audioFixture("sine.flac")}, {22, audioFixture("not_audio.ogg")}});
    EXPECT_TRUE(kite::test::waitUntil([&] { return completions.load() == 1; }));
    NotificationHub::getInstance()->removeObserver(this);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(20));
    EXPECT_TRUE(engine->validateBufferId(21));
    EXPECT_EQ(engine->bufferState(22), KA_BUFFER_FAILED);
}

// The S-curve values fit t * t * (3 - 2 * t): 0.25 gives 0.0625 * 2.5 = 0.15625. Half way, the
// falling exponential is 2 to the power -5 = 0.03125 and the rising one 0.001 lower, and a t of
// 3.0 is held at the end value. Type 7 gives 0 half way and the end value at 1.0.
TEST(SoundEngineFades, InterpolationCurvesMeetTheirEnds)
{
    const struct
    {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {KA_INTERPOLATION_LINEAR, 0, 1, 0.25f, 0.25f},
        {KA_INTERPOLATION_S_CURVE, 0, 1, 0.5f, 0.5f},
        {KA_INTERPOLATION_S_CURVE, 0, 1, 0.25f, 0.15625f},
        {KA_INTERPOLATION_EXPONENTIAL, 0, 1, 0.0f, 0.0f},
        {KA_INTERPOLATION_EXPONENTIAL, 0, 1, 1.0f, 1.0f},
        {KA_INTERPOLATION_EXPONENTIAL, 0, 1, 3.0f, 1.0f},
        {KA_INTERPOLATION_EXPONENTIAL, 0, 1, 0.5f, 0.03025f},
        {KA_INTERPOLATION_EXPONENTIAL, 1, 0, 0.0f, 1.0f},
        {KA_INTERPOLATION_EXPONENTIAL, 1, 0, 0.5f, 0.03125f},
        {7, 2, 3, 0.5f, 0.0f},
        {7, 2, 3, 1.0f, 3.0f},
    };
    for (const auto& c : cases) {
        const KAFloatInterpolator curve(c.type, c.start, c.end);
        EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-4)
            << c.type << " " << c.start << "->" << c.end << " at " << c.t;
    }
}

TEST_F(SoundEngineTest, FaderDrivesTheMasterGainAndStopsAtTheEnd)
{
    const ALuint source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    KASoundEngineFader* fader = KASoundEngineFader::create(engine, KA_INTERPOLATION_LINEAR, 1.0f, 0.0f);
    ASSERT_NE(fader, nullptr);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.75f);
    EXPECT_EQ(state(source), AL_PLAYING);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    EXPECT_EQ(state(source), AL_STOPPED);
    EXPECT_EQ(KASoundSourceFader::create(nullptr, 0, 0, 1), nullptr);
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    engine->setMasterGain(1.0f);
}

// Two engines are created and one message is expected, so it must not be repeated for the second.
// An engine without a device still exists: it has no sources, refuses to load, answers with the
// muted id and keeps the master gain it is given.
TEST(SoundEngineWithoutDevice, DoesNothingAndSaysSoOnce)
{
    kite::test::MissingAudioDevice none;
    testing::internal::CaptureStdout();
    KASoundEngine* first = KASoundEngine::create();
    KASoundEngine* second = KASoundEngine::create();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->functioning());
    EXPECT_EQ(first->sourceTotal(), 0);
    EXPECT_EQ(first->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), KA_PLAY_MUTED);
    EXPECT_FALSE(first->loadBuffer(0, audioFixture("sine_mono_16.wav")));
    first->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(first->masterGain(), 0.5f);
    first->stopAllSounds();
    size_t lines = 0;
    for (size_t at = out.find("no sound device"); at != std::string::npos; at = out.find("no sound device", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    first->release();
    second->release();
}

} // namespace
