/*
 * Hands six damaged scene entries to the render, audio and attribute components and expects
 * serialize to return false for each, in JSON and in binary form. The fixture only supplies the
 * scene search path and shuts audio and engine down afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/SimpleAudioEngine.h"
#include "editor/ComAttribute.h"
#include "editor/ComAudio.h"
#include "editor/ComRender.h"
#include "editor/scene/SceneFixtures.h"
#include "runtime/Engine.h"

namespace {

class DamagedEntryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        KiteAudio::SimpleAudioEngine::end();
        kite::shutdownEngine();
    }

    kite::test::SceneSearchPath scenePath;
};

} // namespace

// Entries cut short or holding members of the wrong kind: every component refuses them, and in the
// container nothing is read past the entry's own children.
TEST_F(DamagedEntryTest, EveryComponentRefusesThem)
{
    // Factories instead of ready components, so each check starts with a new one that no earlier
    // entry has touched.
    const std::function<kite::Component*()> makers[] = {
        [] { return studio::ComRender::create(); },
        [] { return studio::ComAudio::create(); },
        [] { return studio::ComAttribute::create(); },
    };
    const char* const names[] = {"cut_after_class", "cut_in_file",   "file_is_text",
                                 "class_is_object", "entry_is_text", "entry_is_empty"};
    for (bool binary : {false, true}) {
        kite::test::SceneEntries entries(binary);
        for (const char* name : names) {
            for (const auto& make : makers) {
                kite::Component* component = make();
                // The component is made first because the trace uses its name to tell the three
                // kinds apart.
                SCOPED_TRACE(std::string(name) + " " + kite::test::formName(binary) + " " + component->getName());
                // Fetched anew for each component, so none depends on what another did with the
                // record.
                studio::SerializeRecord record = entries.record(name);
                EXPECT_FALSE(component->serialize(&record));
            }
        }
    }
}
