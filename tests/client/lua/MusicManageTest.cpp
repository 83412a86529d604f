/*
 * Checks that MusicManage plays music and effects according to two switches kept in UserDefault.
 * Music is observed through the audio engine's playing state, and effects by rendering the
 * loopback mix and measuring its peak. The fixture gives each test a temporary folder with its own
 * sound files and store, so settings do not carry over. Destroying the UserDefault instance in the
 * middle of a test stands in for a restart, since the next access has to read the stored values
 * again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio/SimpleAudioEngine.h"
#include "audio/linux/AudioSession.h"
#include "base/UserDefault.h"
#include "lua/MusicManage.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "support/AudioTestSupport.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using kite::test::LoopbackAudio;

namespace {

// A folder on the search paths with "theme.mp3" and "click.aac" (a 440 Hz tone in
// AAC), a key-value store of its own, and the mix rendered where the test can hear it.
class MusicManageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loopback = std::make_unique<LoopbackAudio>();
        KiteAudio::AudioSession::getInstance()->reset();
        kite::Director::getInstance();
        fs::copy_file(kite::test::audioFixture("sine.mp3"), folder.path() + "theme.mp3");
        fs::copy_file(kite::test::audioFixture("sine.aac"), folder.path() + "click.aac");
        kite::FileUtils::getInstance()->addSearchPath(folder.path(), true);
        // The old instance is dropped before the paths are set, so the next access opens a store
        // in the temporary folder.
        kite::UserDefault::destroyInstance();
        kite::UserDefault::setStoragePath(folder.path() + "store");
        kite::UserDefault::setXMLFilePath(folder.path() + "old.xml");
        audio = KiteAudio::SimpleAudioEngine::getInstance();
        music = MusicManage::GetInstance();
    }
    // The engine and the session stop before the loopback they render into is destroyed. Cached
    // file entries are purged because they may point into the folder that is about to go.
    void TearDown() override
    {
        KiteAudio::SimpleAudioEngine::end();
        KiteAudio::AudioSession::getInstance()->reset();
        kite::UserDefault::destroyInstance();
        kite::FileUtils::getInstance()->purgeCachedEntries();
        kite::shutdownEngine();
        loopback.reset();
    }
    // Whether an effect sounds in the next fifth of a second.
    bool effectHeard() { return kite::test::peakLevel(loopback->render(LoopbackAudio::kRate / 5)) > 1000; }
    // The default "absent" tells a key that was never written from one that holds "0" or "1".
    std::string stored(const char* key) { return kite::UserDefault::getInstance()->getStringForKey(key, "absent"); }

    kite::test::TempFolder folder;
    std::unique_ptr<LoopbackAudio> loopback;
    KiteAudio::SimpleAudioEngine* audio = nullptr;
    MusicManage* music = nullptr;
};

TEST_F(MusicManageTest, FreshInstallationPlaysMusicAndEffects)
{
    EXPECT_EQ(MusicManage::GetInstance(), music);
    music->playBGMusic("theme");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    music->playClickEffect();
    EXPECT_TRUE(effectHeard());
    EXPECT_EQ(stored("isPlayBG"), "absent") << "playing stores nothing";
}

TEST_F(MusicManageTest, SwitchesSurviveARestartOfTheStore)
{
    music->playBGMusic("theme");
    music->stopMusic();
    music->stopEffect();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    // Without this the checks below could be met by values held in memory.
    kite::UserDefault::destroyInstance();
    EXPECT_EQ(stored("isPlayBG"), "0");
    EXPECT_EQ(stored("isPlayEffect"), "0");
    music->playBGMusic("theme");
    music->playEffect("click");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(effectHeard());

    music->startMusic();
    music->startEffect();
    // The switch alone must not resume the theme; it takes another playBGMusic call, made below
    // after a second reload of the store.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "switching on starts nothing";
    kite::UserDefault::destroyInstance();
    music->playBGMusic("theme");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    music->playEffect("click");
    EXPECT_TRUE(effectHeard());
}

TEST_F(MusicManageTest, OnlyEmptyOrOneCountsAsOn)
{
    // The value is compared as exact text, not as a number or a truth word: " 1", "11" and "true"
    // all count as off.
    const struct
    {
        const char* value;
        bool on;
    } cases[] = {{"", true}, {"1", true}, {"0", false}, {"true", false}, {" 1", false}, {"11", false}};
    for (const auto& c : cases) {
        kite::UserDefault::getInstance()->setStringForKey("isPlayBG", c.value);
        // Music left playing by an earlier case would hide a refusal: "1" starts the theme, and
        // "0" right after it must find silence.
        audio->stopBackgroundMusic();
        music->playBGMusic("theme");
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), c.on) << '"' << c.value << '"';
    }
}

} // namespace
