/*
 * Runs ComAudio through its three ways in: JSON text written here, scene entries in JSON and
 * binary form, and direct calls on a component attached to a node or standing alone. Results are
 * read both from the component and from the SimpleAudioEngine singleton, because serializing a
 * background entry starts music there at once. That playing state is shared by every case in a
 * loop, so cases that start music stop it before the next one looks. The fixture resets the audio
 * session on both sides of a test and shuts the engine down afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "2d/Node.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/linux/AudioSession.h"
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "editor/ComAudio.h"
#include "editor/SerializeRecord.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "editor/scene/SceneFixtures.h"

using studio::ComAudio;
using studio::SerializeRecord;

namespace {

class ComAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KiteAudio::AudioSession::getInstance()->reset();
        kite::Director::getInstance();
        // Saved before the fixture directory is added, so that TearDown can put back the list as
        // it was.
        savedPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->addSearchPath(KITE_TEST_FIXTURES, true);
    }
    void TearDown() override
    {
        kite::FileUtils::getInstance()->setSearchPaths(savedPaths);
        KiteAudio::SimpleAudioEngine::end();
        KiteAudio::AudioSession::getInstance()->reset();
        kite::shutdownEngine();
    }

    // A component serialized from a JSON entry; null when serialize refuses it.
    ComAudio* fromJson(const char* text)
    {
        // The document lives on this stack frame and the record only points at it, so the
        // component has to take what it needs during serialize.
        rapidjson::Document entry;
        // EXPECT rather than ASSERT, since the fatal gtest checks cannot be used in a function
        // that returns a value.
        EXPECT_FALSE(entry.Parse(text).HasParseError()) << text;
        ComAudio* audio = ComAudio::create();
        SerializeRecord record;
        record.jsonValue = &entry;
        return audio->serialize(&record) ? audio : nullptr;
    }

    KiteAudio::SimpleAudioEngine* engine() { return KiteAudio::SimpleAudioEngine::getInstance(); }
    std::string full(const char* name) { return kite::FileUtils::getInstance()->fullPathForFilename(name); }

    std::vector<std::string> savedPaths;
};

} // namespace

TEST_F(ComAudioTest, RegisteredByClassNameWithItsDefaultName)
{
    // An unregistered name and an object of another type both end as null after the cast, so the
    // one assertion covers both.
    kite::Ref* made = kite::ObjectFactory::getInstance()->createObject("ComAudio");
    auto* audio = dynamic_cast<ComAudio*>(made);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getName(), "KTComAudio");
    EXPECT_STREQ(audio->getFile(), "");
    EXPECT_FALSE(audio->isLoop());
}

TEST_F(ComAudioTest, JsonEntriesThatAreRefused)
{
    // Each entry spoils one thing: an empty, null or absent path, a resourceType that is absent or
    // not 0, a null or absent fileData, a null, absent or foreign classname, or a root that is no
    // object.
    const char* const entries[] = {
        R"({"classname": "KTComAudio", "fileData": {"path": "", "resourceType": 0}})",
        R"({"classname": "KTBackgroundAudio", "fileData": {"path": "", "resourceType": 0}, "loop": 1})",
        R"({"classname": "KTComAudio", "fileData": {"path": "audio/sine.ogg", "resourceType": 1}})",
        R"({"classname": "KTComAudio", "fileData": {"path": "audio/sine.ogg"}})",
        R"({"classname": "KTComAudio", "fileData": {"path": null, "resourceType": 0}})",
        R"({"classname": "KTComAudio", "fileData": {"resourceType": 0}})",
        R"({"classname": "KTComAudio", "fileData": null})",
        R"({"classname": "KTComAudio"})",
        R"({"fileData": {"path": "audio/sine.ogg", "resourceType": 0}})",
        R"({"classname": null, "fileData": {"path": "audio/sine.ogg", "resourceType": 0}})",
        R"({"classname": "KTSprite", "fileData": {"path": "audio/sine.ogg", "resourceType": 0}})",
        R"([1, 2])",
    };
    for (const char* entry : entries) {
        EXPECT_EQ(fromJson(entry), nullptr) << entry;
        // The return value alone would not show a refusal that came after the music had already
        // started.
        EXPECT_FALSE(engine()->isBackgroundMusicPlaying()) << entry;
    }
    ComAudio* audio = ComAudio::create();
    EXPECT_FALSE(audio->serialize(nullptr));
    SerializeRecord empty;
    EXPECT_FALSE(audio->serialize(&empty));
}

TEST_F(ComAudioTest, BackgroundAudioStartsPlayingWhileItIsRead)
{
    // Both fallbacks are covered: "loop": 1 gives true and an absent loop gives false, while an
    // absent name leaves the classname and "bgm" replaces it.
    const struct
    {
        const char* entry;
        bool loop;
        const char* name;
    } cases[] = {
        {R"({"classname": "KTBackgroundAudio", "fileData": {"path": "audio/sine.ogg", "resourceType": 0}, "loop": 1})",
         true, "KTBackgroundAudio"},
        {R"({"classname": "KTBackgroundAudio", "name": "bgm", "fileData": {"path": "audio/sine.ogg",
            "resourceType": 0}})",
         false, "bgm"},
    };
    for (const auto& c : cases) {
        ComAudio* audio = fromJson(c.entry);
        ASSERT_NE(audio, nullptr) << c.entry;
        EXPECT_TRUE(engine()->isBackgroundMusicPlaying()) << c.entry;
        EXPECT_EQ(audio->isLoop(), c.loop) << c.entry;
        EXPECT_EQ(audio->getName(), c.name);
        // One side is a std::string, so this compares the text and not two pointers. The relative
        // path of the entry is expected back as a full path.
        EXPECT_EQ(audio->getFile(), full("audio/sine.ogg"));
        // Without this stop, the second case would find music playing even if its own entry had
        // started none.
        audio->stopBackgroundMusic(true);
        EXPECT_FALSE(engine()->isBackgroundMusicPlaying());
    }
}

TEST_F(ComAudioTest, EffectEntryPreloadsWithoutPlaying)
{
    // The path and the loop are those of the first background entry; the classname decides between
    // playing and preloading.
    ComAudio* audio = fromJson(
        R"({"classname": "KTComAudio", "name": "hit", "fileData": {"path": "audio/sine.ogg", "resourceType": 0},
            "loop": 1})");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getName(), "hit");
    EXPECT_EQ(audio->getFile(), full("audio/sine.ogg"));
    EXPECT_FALSE(audio->isLoop()) << "preloading an effect resets the loop";
    EXPECT_FALSE(engine()->isBackgroundMusicPlaying());
}

TEST_F(ComAudioTest, LeavingTheNodeStopsMusicWhoeverStartedIt)
{
    const std::string music = full("audio/sine_mono_16.wav");
    // Removing the component, and destroying the node that holds it.
    for (bool destroyNode : {false, true}) {
        kite::Node* node = kite::Node::create();
        node->retain();
        // Drops the pool's reference to the node, leaving the retain above as the last one, so the
        // release in the second pass destroys the node on the spot. The component is created after
        // this, or it would be lost too.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ComAudio* audio = ComAudio::create();
        ASSERT_TRUE(node->addComponent(audio));
        // Started on the engine and not through the component, which has no file of its own here;
        // leaving the node must stop it all the same.
        engine()->playBackgroundMusic(music.c_str(), true);
        ASSERT_TRUE(engine()->isBackgroundMusicPlaying());
        if (!destroyNode)
            node->removeComponent(audio);
        else
            node->release();
        EXPECT_FALSE(engine()->isBackgroundMusicPlaying()) << destroyNode;
        // Only the first pass still owes this release; in the second the node is already gone.
        if (!destroyNode)
            node->release();
    }
}

TEST_F(ComAudioTest, OwnFileAndLoopDriveTheArgumentlessPlays)
{
    ComAudio* audio = ComAudio::create();
    // The string is a temporary that ends with this statement, so the later play without arguments
    // relies on the component keeping its own text.
    audio->setFile(full("audio/sine_mono_16.wav").c_str());
    audio->setLoop(true);
    audio->playBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The two volumes get different values, so a setter that reached the wrong one would show.
    audio->setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.25f);
    audio->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(ComAudioTest, SceneEntriesInBothForms)
{
    kite::test::SceneSearchPath scenePath;
    const struct
    {
        // A null file stands for an empty path on an accepted entry. A null name belongs to
        // entries refused in both forms, where the loop moves on before comparing it.
        const char* entry;
        bool jsonAccepted;
        bool binaryAccepted;
        const char* file;
        bool playing;
        bool loop;
        const char* name;
    } cases[] = {
        {"music_loop", true, true, "music.wav", true, true, "KTBackgroundAudio"},
        // The binary exporter writes audio entries without a file; JSON ones without a file are broken.
        {"music_empty", false, true, nullptr, false, false, "KTBackgroundAudio"},
        {"effect", true, true, "hit.wav", false, false, "hit"},
        {"audio_other", false, true, nullptr, false, false, "KTFoo"},
        {"no_file", false, false, nullptr, false, false, nullptr},
        {"no_class", false, false, nullptr, false, false, nullptr},
    };
    for (bool binary : {false, true}) {
        kite::test::SceneEntries entries(binary);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + " " + kite::test::formName(binary));
            ComAudio* audio = ComAudio::create();
            SerializeRecord record = entries.record(c.entry);
            const bool accepted = binary ? c.binaryAccepted : c.jsonAccepted;
            EXPECT_EQ(audio->serialize(&record), accepted);
            if (!accepted)
                continue;
            EXPECT_EQ(audio->getName(), c.name);
            EXPECT_EQ(audio->getFile(), c.file ? full(c.file) : std::string());
            EXPECT_EQ(engine()->isBackgroundMusicPlaying(), c.playing);
            EXPECT_EQ(audio->isLoop(), c.loop);
            // The music of "music_loop" would otherwise still be running when "effect" expects
            // silence.
            engine()->stopBackgroundMusic(true);
        }
    }
}
