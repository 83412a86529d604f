/*
 * Exercises the loading of armature files, on the spot and through a worker thread. A synchronous
 * request decodes inside the call; an asynchronous one retains its target, leaves the decoding to
 * the worker and reports a share of the batch from a scheduler update on the main thread. The
 * tests therefore run frames by hand until the probes have heard enough. Reference counts on the
 * probes show whether requests were let go, and the last tests destroy the manager in the middle
 * of its own calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/DataReaderHelper.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"

using namespace studio;

namespace {

// One armature of the given name with two bones, a walk of one track and one texture.
std::string armatureXml(const std::string& name)
{
    // The name serves the armature, its animation and, with .png added, the texture, so a test can
    // look up all the records of a file by the one name it passed in.
    return "<skeleton version=\"1.0\"><armatures><armature name=\"" + name +
           "\"><b name=\"body\"/><b name=\"arm\" parent=\"body\"/></armature></armatures>"
           "<animations><animation name=\"" +
           name +
           "\"><mov name=\"walk\" dr=\"2\"><b name=\"body\"><f dr=\"2\" x=\"1\"/></b></mov></animation></animations>"
           "<TextureAtlas><SubTexture name=\"" +
           name + ".png\" width=\"4\" height=\"4\" pX=\"1\" pY=\"1\"/></TextureAtlas></skeleton>";
}

// Records the progress it is given, then does what it is told to.
class ProgressProbe : public kite::Ref
{
public:
    void onProgress(float progress)
    {
        // Stored before then runs, so a callback that destroys the manager still leaves the value
        // it was called with.
        values.push_back(progress);
        if (then)
            then();
    }
    std::vector<float> values;
    std::function<void()> then;
};

// A member pointer cast to a base class may only be called on an object that really is a
// ProgressProbe, so each request using this constant must pass one as its target.
const ArmatureDataManager::ProgressSelector kOnProgress =
    static_cast<ArmatureDataManager::ProgressSelector>(&ProgressProbe::onProgress);

// Gives each test a manager of its own and a folder for its files. TearDown destroys the manager
// before the members go, so the folder outlives it. The pool is declared first and is therefore
// the last member to be destroyed.
class DataReaderHelperTest : public kite::test::HeadlessDirectorFixture
{
protected:
    DataReaderHelperTest() : HeadlessDirectorFixture("DataReaderHelperTest", 32, 32) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        manager = ArmatureDataManager::getInstance();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // Goes before the director is torn down, because pending requests keep a step in the
        // director's scheduler.
        ArmatureDataManager::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    // Runs frames until the probe has heard count values (or a few seconds passed); the frame
    // numbers at which each value arrived.
    std::vector<int> framesUntil(const ProgressProbe& probe, size_t count)
    {
        std::vector<int> frames;
        // Values heard before the call are left out of the result. Two values arriving in one
        // frame would enter the same number twice, which the strict comparisons in the batch test
        // would catch.
        size_t heard = probe.values.size();
        for (int frame = 0; frame < 2000 && probe.values.size() < count; ++frame) {
            director->getScheduler()->update(1.0f / 60.0f);
            for (; heard < probe.values.size(); ++heard)
                frames.push_back(frame);
            // The pause gives the worker time; without it the 2000 frames could run out before a
            // file is decoded.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    // Runs frames until done() holds; false when it still does not after many frames.
    bool framesUntil(const std::function<bool()>& done)
    {
        // A condition that already holds runs no frame. At 1 ms or more per frame the limit is
        // about 20 seconds, which leaves room for slow runs.
        for (int frame = 0; frame < 20000 && !done(); ++frame) {
            director->getScheduler()->update(1.0f / 60.0f);
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    kite::AutoreleasePool pool{"DataReaderHelperTest"};
    kite::test::TempFolder folder;
    ArmatureDataManager* manager = nullptr;
};

} // namespace

TEST(DataReaderHelperPathsTest, BasePathAndExtension)
{
    struct Row
    {
        const char* path;
        const char* base;
        const char* extension;
    };
    // The base path runs through the last slash, and the extension starts at the dot even when
    // that dot stands in a folder's name: dir.v2/hero gives .v2/hero. Without a slash or a dot the
    // part is empty.
    const Row rows[] = {
        {"a/b/hero.ExportJson", "a/b/", ".ExportJson"},
        {"hero.csb", "", ".csb"},
        {"dir.v2/hero", "dir.v2/", ".v2/hero"},
        {"hero", "", ""},
        {"/abs/hero.xml", "/abs/", ".xml"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DataReaderHelper::basePathOf(row.path), row.base) << row.path;
        EXPECT_EQ(DataReaderHelper::extensionOf(row.path), row.extension) << row.path;
    }
}

TEST_F(DataReaderHelperTest, AFileIsDecodedOnceUntilItIsRemoved)
{
    const std::string path = folder.write("hero.xml", armatureXml("hero"));
    manager->addArmatureFileInfo(path);
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    EXPECT_TRUE(manager->isAutoLoadSpriteFile());
    ASSERT_NE(manager->getAnimationData("hero"), nullptr);
    ASSERT_NE(manager->getTextureData("hero.png"), nullptr);

    // The file changes, but a loaded path is not read again.
    folder.write("hero.xml", armatureXml("other"));
    manager->addArmatureFileInfo(path);
    EXPECT_EQ(manager->getArmatureData("other"), nullptr);
    EXPECT_EQ(manager->getRelativeData(path)->armatureNames.size(), 1u);

    // Removal takes out the file's records and also the entry for the path itself. If that entry
    // stayed, the next add would count the path as loaded and the armature called other would
    // remain unknown.
    manager->removeArmatureFileInfo(path);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getTextureData("hero.png"), nullptr);
    EXPECT_EQ(manager->getRelativeData(path), nullptr);
    manager->addArmatureFileInfo(path);
    EXPECT_NE(manager->getArmatureData("other"), nullptr);

    // Unknown extensions are remembered but not decoded on this path.
    const std::string odd = folder.write("hero.txt", armatureXml("odd"));
    manager->addArmatureFileInfo(odd);
    EXPECT_EQ(manager->getArmatureData("odd"), nullptr);
}

TEST_F(DataReaderHelperTest, ABatchReportsOneFilePerFrameInOrder)
{
    std::vector<std::string> paths;
    for (const char* name : {"one", "two", "three"})
        paths.push_back(folder.write(std::string(name) + ".xml", armatureXml(name)));
    // The probe lives on the stack with a count of 1, so requests must have given back their holds
    // before it goes out of scope.
    ProgressProbe probe;
    for (const std::string& path : paths)
        manager->addArmatureFileInfoAsync(path, &probe, kOnProgress);
    // Retained once per pending request.
    EXPECT_EQ(probe.getReferenceCount(), 4u);

    // No frame has run since the first request, so the three files form one batch and progress
    // counts in thirds.
    const std::vector<int> frames = framesUntil(probe, 3);
    ASSERT_EQ(probe.values.size(), 3u);
    EXPECT_FLOAT_EQ(probe.values[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(probe.values[1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(probe.values[2], 1.0f);
    EXPECT_LT(frames[0], frames[1]);
    EXPECT_LT(frames[1], frames[2]);
    EXPECT_EQ(probe.getReferenceCount(), 1u);
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_NE(manager->getArmatureData(name), nullptr) << name;
        EXPECT_NE(manager->getAnimationData(name), nullptr) << name;
    }

    // A loaded file while no batch runs: 1.0 at once, nothing queued.
    probe.values.clear();
    manager->addArmatureFileInfoAsync(paths[1], &probe, kOnProgress);
    EXPECT_EQ(probe.values, std::vector<float>{1.0f});
    EXPECT_EQ(probe.getReferenceCount(), 1u);

    // The next request starts a batch of its own; a missing file still completes.
    probe.values.clear();
    // The earlier batch is over, so the total starts again at one file and the answer is 1/1.
    // Completion means the file was dealt with, not that it was found.
    manager->addArmatureFileInfoAsync(folder.path() + "missing.xml", &probe, kOnProgress);
    framesUntil(probe, 1);
    EXPECT_EQ(probe.values, std::vector<float>{1.0f});
}

TEST_F(DataReaderHelperTest, PurgeWithRequestsPendingDropsThemUncalled)
{
    // The 200 bones per file slow the decoding down, so that requests are still waiting when the
    // manager is destroyed.
    std::string big;
    for (int i = 0; i < 200; ++i)
        big += "<b name=\"b" + std::to_string(i) + "\"/>";
    ProgressProbe probe;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "pending" + std::to_string(i);
        const std::string xml =
            "<skeleton><armatures><armature name=\"" + name + "\">" + big + "</armature></armatures></skeleton>";
        manager->addArmatureFileInfoAsync(folder.write(name + ".xml", xml), &probe, kOnProgress);
    }
    EXPECT_EQ(probe.getReferenceCount(), 21u);
    // Some of these are decoded, some still queued, none finished by a frame.
    ArmatureDataManager::destroyInstance();
    // Only the probe's own count is left: destroying the manager released the holds of all 20
    // requests.
    EXPECT_EQ(probe.getReferenceCount(), 1u);
    // The step left the scheduler with the reader: frames run without it (ASan would name a freed read).
    for (int frame = 0; frame < 5; ++frame)
        director->getScheduler()->update(1.0f / 60.0f);
    EXPECT_TRUE(probe.values.empty());

    // A new manager and reader start over.
    manager = ArmatureDataManager::getInstance();
    EXPECT_FALSE(manager->isAutoLoadSpriteFile());
    // This file has been on disk since the loop above. The armature lookup below shows that it was
    // decoded again, not merely answered from what the old manager knew.
    manager->addArmatureFileInfoAsync(folder.path() + "pending0.xml", &probe, kOnProgress);
    framesUntil(probe, 1);
    EXPECT_EQ(probe.values, std::vector<float>{1.0f});
    EXPECT_NE(manager->getArmatureData("pending0"), nullptr);
}

TEST_F(DataReaderHelperTest, MainThreadUsesTheManagerWhileTheWorkerAdds)
{
    // The main thread makes armatures from a loaded file and looks records up while the worker adds
    // the records of other files (the thread sanitizer run checks this one).
    manager->addArmatureFileInfo(folder.write("base.xml", armatureXml("base")));
    ProgressProbe probe;
    const int files = 12;
    for (int i = 0; i < files; ++i) {
        const std::string name = "async" + std::to_string(i);
        manager->addArmatureFileInfoAsync(folder.write(name + ".xml", armatureXml(name)), &probe, kOnProgress);
    }
    int made = 0;
    // No update has run yet, so at least one armature is made before the first file is reported.
    // There is no pause between frames, which keeps the main thread busy with the manager while
    // the worker adds to it.
    for (int frame = 0; frame < 4000 && probe.values.size() < size_t(files); ++frame) {
        Armature* armature = Armature::create("base");
        ASSERT_NE(armature, nullptr);
        made += armature->getBone("arm") != nullptr;
        // Lookups of names the worker is adding, many to a frame.
        for (int i = 0; i < 64; ++i) {
            (void)manager->getArmatureData("async" + std::to_string(i % files));
            (void)manager->getAnimationData("async" + std::to_string((i + 1) % files));
            (void)manager->getTextureData("async" + std::to_string((i + 2) % files) + ".png");
        }
        director->getScheduler()->update(1.0f / 60.0f);
        // Frees the armature made in this pass; otherwise up to 4000 of them would pile up until
        // the test ends.
        pool.clear();
    }
    EXPECT_GT(made, 0);
    ASSERT_EQ(probe.values.size(), size_t(files));
    EXPECT_FLOAT_EQ(probe.values.back(), 1.0f);
    for (int i = 0; i < files; ++i)
        EXPECT_NE(manager->getArmatureData("async" + std::to_string(i)), nullptr) << i;
}

TEST_F(DataReaderHelperTest, EveryAskerOfAFileOnItsWayHearsItOnce)
{
    struct Ask
    {
        const char* file;
        int asker;
    };
    struct Row
    {
        const char* name;
        std::vector<Ask> asks;
        // What each of two askers hears, in order.
        std::vector<float> heard[2];
    };
    // Files count towards the total, not asks. In the third row three asks name two files, so a is
    // reported as 1/2 to both askers and b as 1 to the one who asked for it.
    const Row rows[] = {
        {"two askers of one file", {{"a", 0}, {"a", 1}}, {{1.0f}, {1.0f}}},
        {"one asker twice", {{"a", 0}, {"a", 0}}, {{1.0f, 1.0f}, {}}},
        {"a second asker of the first of a batch", {{"a", 0}, {"b", 0}, {"a", 1}}, {{0.5f, 1.0f}, {0.5f}}},
        {"a second asker of the last of a batch", {{"a", 0}, {"b", 0}, {"b", 1}}, {{0.5f, 1.0f}, {1.0f}}},
    };
    int rowNumber = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs file names of its own, because a file loaded by an earlier row would be
        // answered at once.
        const std::string prefix = "row" + std::to_string(rowNumber++);
        ProgressProbe probes[2];
        for (const Ask& ask : row.asks) {
            const std::string name = prefix + ask.file;
            const std::string path = folder.write(name + ".xml", armatureXml(name));
            manager->addArmatureFileInfoAsync(path, &probes[ask.asker], kOnProgress);
        }
        EXPECT_TRUE(probes[0].values.empty() && probes[1].values.empty()) << "nobody hears before the file is in";
        const size_t expected = row.heard[0].size() + row.heard[1].size();
        ASSERT_TRUE(framesUntil([&] { return probes[0].values.size() + probes[1].values.size() >= expected; }));
        // The extra frames let a repeated report show up before the lists are compared.
        for (int frame = 0; frame < 3; ++frame)
            director->getScheduler()->update(1.0f / 60.0f);
        for (int asker = 0; asker < 2; ++asker) {
            EXPECT_EQ(probes[asker].values, row.heard[asker]) << "asker " << asker;
            EXPECT_EQ(probes[asker].getReferenceCount(), 1u) << "asker " << asker;
        }
        for (const Ask& ask : row.asks)
            EXPECT_NE(manager->getArmatureData(prefix + ask.file), nullptr) << ask.file;
    }
}

TEST_F(DataReaderHelperTest, AProgressCallMayDestroyTheManager)
{
    struct Row
    {
        const char* name;
        // File and asker of each request.
        std::vector<std::pair<const char*, int>> asks;
        // The asker whose first call destroys the manager.
        int destroyer;
        // The destroying call then asks the new manager for another file.
        bool loadsAgain;
        std::vector<float> heard[2];
    };
    // In the second row the first of three files reports 1/3 and nothing follows. The third and
    // fourth rows differ only in who destroys: askers are called in the order they asked, so the
    // second one acts after the first has already heard.
    const Row rows[] = {
        {"the only file", {{"a", 0}}, 0, false, {{1.0f}, {}}},
        {"the first of a batch: the rest is dropped", {{"a", 0}, {"b", 0}, {"c", 1}}, 0, false, {{1.0f / 3}, {}}},
        {"the first asker of a file asked twice: the second is let go", {{"a", 0}, {"a", 1}}, 0, false, {{1.0f}, {}}},
        {"the second asker of a file", {{"a", 0}, {"a", 1}}, 1, false, {{1.0f}, {1.0f}}},
        {"and asks the new manager for a file", {{"a", 0}}, 0, true, {{1.0f, 1.0f}, {}}},
    };
    int rowNumber = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string prefix = "destroy" + std::to_string(rowNumber++);
        const std::string again = folder.write(prefix + "again.xml", armatureXml(prefix + "again"));
        ProgressProbe probes[2];
        bool destroyed = false;
        ProgressProbe& destroyer = probes[row.destroyer];
        // Runs inside the manager's own delivery of progress, so the delivering code may touch
        // nothing of the manager once this returns. The flag keeps the second report, which comes
        // from the new manager, from destroying that one too.
        destroyer.then = [&] {
            if (destroyed)
                return;
            destroyed = true;
            ArmatureDataManager::destroyInstance();
            if (row.loadsAgain)
                ArmatureDataManager::getInstance()->addArmatureFileInfoAsync(again, &destroyer, kOnProgress);
        };
        manager = ArmatureDataManager::getInstance();
        for (const auto& ask : row.asks) {
            const std::string name = prefix + ask.first;
            manager->addArmatureFileInfoAsync(folder.write(name + ".xml", armatureXml(name)), &probes[ask.second],
                                              kOnProgress);
        }
        ASSERT_TRUE(framesUntil([&] { return destroyed; }));
        if (row.loadsAgain) {
            ASSERT_TRUE(framesUntil([&] { return destroyer.values.size() == 2; }));
        }
        // Nothing more arrives for what the destroyed manager had pending.
        for (int frame = 0; frame < 5; ++frame)
            director->getScheduler()->update(1.0f / 60.0f);
        for (int asker = 0; asker < 2; ++asker) {
            EXPECT_EQ(probes[asker].values, row.heard[asker]) << "asker " << asker;
            EXPECT_EQ(probes[asker].getReferenceCount(), 1u) << "asker " << asker;
        }
        // The callback left this field pointing at a destroyed manager. If it loaded again, this
        // fetches the manager it made; otherwise a new one is created here.
        manager = ArmatureDataManager::getInstance();
        if (row.loadsAgain) {
            EXPECT_NE(manager->getArmatureData(prefix + "again"), nullptr);
        }
        ArmatureDataManager::destroyInstance();
    }
    manager = ArmatureDataManager::getInstance();
}

TEST_F(DataReaderHelperTest, AnAnswerGivenAtOnceMayDestroyTheManager)
{
    const std::string sheets = std::string(KITE_TEST_FIXTURES) + "/armature/";
    const std::string path = folder.write("loaded.xml", armatureXml("loaded"));
    struct Row
    {
        const char* name;
        bool withSheet;
    };
    for (const Row& row : {Row{"the file alone", false}, Row{"with its sheet", true}}) {
        SCOPED_TRACE(row.name);
        manager = ArmatureDataManager::getInstance();
        // With the file already loaded, the request below is answered inside the call, so the
        // manager is destroyed while its own addArmatureFileInfoAsync is still running.
        manager->addArmatureFileInfo(path);
        ProgressProbe probe;
        probe.then = [] { ArmatureDataManager::destroyInstance(); };
        if (row.withSheet)
            manager->addArmatureFileInfoAsync(sheets + "parts.png", sheets + "parts.plist", path, &probe, kOnProgress);
        else
            manager->addArmatureFileInfoAsync(path, &probe, kOnProgress);
        EXPECT_EQ(probe.values, std::vector<float>{1.0f});
        EXPECT_EQ(probe.getReferenceCount(), 1u);
        // The new manager knows nothing of the old one's file or sheet.
        manager = ArmatureDataManager::getInstance();
        EXPECT_EQ(manager->getRelativeData(path), nullptr);
        EXPECT_EQ(manager->getArmatureData("loaded"), nullptr);
    }
}
