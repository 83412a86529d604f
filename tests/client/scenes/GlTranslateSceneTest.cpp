#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "client/mvc/MvcTestSupport.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"
#include "game/AppFacade.h"
#include "game/BaseSceneMediator.h"
#include "game/CAppConsts.h"
#include "game/RuntimeMediator.h"
#include "game/translateSceneParam.h"
#include "mvc/interfaces/INotification.h"
#include "platform/FileUtils.h"
#include "scenes/TranslateScene.h"
#include "scenes/TranslateSceneMediator.h"

using namespace kite;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kFrame = 1.0f / 60.0f;

// What one "change_scene" carried, and when (seconds of the test clock).
struct Change
{
    double at;
    Mvc::Interfaces::IMediator* current;
    void* userData;
    std::string mediatorClass;
    std::string sceneClass;
};

// A director on a clock the test moves, the facade, and a mediator that notes every
// "change_scene" before the command carries it out.
class GlTranslateScene : public test::HeadlessDirectorFixture
{
protected:
    GlTranslateScene() : HeadlessDirectorFixture("translate-scene", kWidth, kHeight) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        useTestClock(0);
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        useFolder("loading");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        probe = new Mvc::test::TestMediator("change_probe", {CAppConsts::CHANGE_SCENE});
        probe->onHandle = [this](const Mvc::Interfaces::INotification& n) {
            const auto* body = static_cast<const translateSceneParam*>(n.getBody());
            changes.push_back({seconds(), body->current, body->userData, body->mediatorClass, body->sceneClass});
        };
        facade->registerMediator(probe);
    }
    void TearDown() override
    {
        delete facade->removeMediator("change_probe");
        if (BaseSceneMediator* current = facade->getCurrentSceneMediator())
            delete facade->removeMediator(current->getMediatorName());
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        studio::ArmatureDataManager::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(savedPaths);
    }
    // A folder of tests/fixtures/panels/ as the only search path ("" for none with the armature).
    void useFolder(const std::string& folder)
    {
        std::string path = std::string(KITE_TEST_FIXTURES) + "/panels/" + folder;
        FileUtils::getInstance()->setSearchPaths({folder.empty() ? std::string(KITE_TEST_FIXTURES) : path});
    }
    double seconds() const { return static_cast<double>(micros) / 1e6; }
    void frame(float dt = kFrame)
    {
        micros += static_cast<long long>(dt * 1000000.f + 0.5f);
        director->mainLoop();
    }
    void run(double duration)
    {
        const double end = seconds() + duration;
        while (seconds() < end - 1e-6)
            frame();
    }
    // The loading screen made by name, on stage through its mediator; the mediator is returned
    // as the framework holds it (comparable after it is deleted).
    Mvc::Interfaces::IMediator* enter(TranslateScene* scene, void* target)
    {
        auto* mediator = new TranslateSceneMediator(TranslateSceneMediator::classTranslateSceneMediator._mediatorName,
                                                    static_cast<GameSceneView*>(scene));
        mediator->setUserData(target);
        Mvc::Interfaces::IMediator* held = mediator;
        facade->registerMediator(mediator);
        frame(0);
        return held;
    }
    static TranslateScene* makeByName()
    {
        RuntimeScene* record = RuntimeScene::load("TranslateScene");
        return record ? dynamic_cast<TranslateScene*>(record->createObject()) : nullptr;
    }
    static translateSceneParam* target(void* userData = nullptr)
    {
        auto* param = new translateSceneParam();
        param->mediatorClass = "MainMediator";
        param->sceneClass = "GameScene";
        param->userData = userData;
        return param;
    }

    std::vector<std::string> savedPaths;
    AppFacade* facade = nullptr;
    Mvc::test::TestMediator* probe = nullptr;
    std::vector<Change> changes;
};

// Two seconds off stage do not count: the change comes three seconds after entering, with the
// loading screen's mediator as the one to replace and the target its record named.
TEST_F(GlTranslateScene, TheChangeComesThreeSecondsAfterEntering)
{
    TranslateScene* scene = makeByName();
    ASSERT_NE(scene, nullptr);
    // Held off stage meanwhile, as nothing else does.
    scene->getStage()->retain();
    run(2.0);
    int marker = 0;
    Mvc::Interfaces::IMediator* mediator = enter(scene, target(&marker));
    scene->getStage()->release();
    EXPECT_EQ(scene->getMediatorClass(), "MainMediator");
    EXPECT_EQ(scene->getSceneClass(), "GameScene");
    const double entered = seconds();
    ASSERT_EQ(director->getRunningScene(), scene->getStage());

    run(2.9);
    EXPECT_TRUE(changes.empty());
    run(0.2);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].at - entered, 3.0, 1.5 * kFrame);
    EXPECT_EQ(changes[0].current, mediator);
    EXPECT_EQ(changes[0].userData, &marker);
    EXPECT_EQ(changes[0].mediatorClass, "MainMediator");
    EXPECT_EQ(changes[0].sceneClass, "GameScene");

    // The command replaced the loading screen; its mediator went, and the record with it.
    BaseSceneMediator* current = facade->getCurrentSceneMediator();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getMediatorName(), "main_mediator");
    EXPECT_EQ(current->getUserData(), &marker);
    EXPECT_FALSE(facade->hasMediator("transelate_scene_mediator"));
    frame();
    EXPECT_EQ(director->getRunningScene(), facade->getCurrentGameScene()->getStage());
    run(4.0);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(GlTranslateScene, LeavingBeforeTheThreeSecondsNeverChanges)
{
    TranslateScene* scene = makeByName();
    ASSERT_NE(scene, nullptr);
    enter(scene, target());
    run(2.0);
    facade->translateSceneByMediator("MainMediator", "GameScene");
    frame();
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_NE(facade->getCurrentGameScene(), nullptr);
    EXPECT_EQ(director->getRunningScene(), facade->getCurrentGameScene()->getStage());
    run(5.0);
    EXPECT_EQ(changes.size(), 1u);
}

// The facade's own member: the loading screen first, then the scene it names.
TEST_F(GlTranslateScene, AChangeThroughLoadingPassesTheLoadingScreen)
{
    facade->translateSceneByMediator("MainMediator", "GameScene");
    frame();
    facade->translateSceneThroughLoading("MainMediator", "GameScene");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].mediatorClass, "TranslateSceneMediator");
    EXPECT_EQ(changes[1].sceneClass, "TranslateScene");
    BaseSceneMediator* loading = facade->getCurrentSceneMediator();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getMediatorName(), "transelate_scene_mediator");
    const auto* record = static_cast<const translateSceneParam*>(loading->getUserData());
    ASSERT_EQ(record, changes[1].userData);
    EXPECT_EQ(record->mediatorClass, "MainMediator");
    EXPECT_EQ(record->sceneClass, "GameScene");
    EXPECT_EQ(record->userData, nullptr);
    frame();
    EXPECT_NE(dynamic_cast<TranslateScene*>(facade->getCurrentGameScene()), nullptr);

    run(3.1);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].mediatorClass, "MainMediator");
    EXPECT_EQ(changes[2].sceneClass, "GameScene");
    EXPECT_EQ(facade->getCurrentSceneMediator()->getMediatorName(), "main_mediator");
}

// A change through loading that no loading screen takes: the facade frees the record itself, and
// nothing frees it a second time (under ASan that would be a report).
TEST_F(GlTranslateScene, ARecordNoLoadingScreenTookIsFreed)
{
    auto* squatter = new Mvc::test::TestMediator("transelate_scene_mediator", {});
    facade->registerMediator(squatter);
    facade->translateSceneThroughLoading("MainMediator", "GameScene");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(facade->getCurrentSceneMediator(), nullptr);
    delete facade->removeMediator("transelate_scene_mediator");
}

struct LoadingCase
{
    const char* name;
    const char* folder;
    bool armature;
};

class GlTranslateSceneLoading : public GlTranslateScene, public ::testing::WithParamInterface<LoadingCase>
{
};

// The armature stands 200 points from the right edge and 10 % of the height plus 100 points up,
// over black; without usable armature data the screen is black. The change comes all the same.
TEST_P(GlTranslateSceneLoading, DrawsOverBlackAndStillChanges)
{
    const LoadingCase& c = GetParam();
    useFolder(c.folder);
    TranslateScene* scene = makeByName();
    ASSERT_NE(scene, nullptr);
    enter(scene, target());
    frame();
    const int x = kWidth - 200;
    const int y = static_cast<int>(kHeight * 0.1f + 100.0f);
    if (c.armature) {
        ASSERT_NE(scene->getLoadingArmature(), nullptr);
        EXPECT_FLOAT_EQ(scene->getLoadingArmature()->getPosition().x, kWidth - 200.0f);
        EXPECT_FLOAT_EQ(scene->getLoadingArmature()->getPosition().y, kHeight * 0.1f + 100.0f);
    }
    const std::vector<unsigned char> black = {0, 0, 0, 255};
    const std::vector<unsigned char> red = {255, 0, 0, 255};
    EXPECT_EQ(pixelFromBottom(x, y), c.armature ? red : black);
    for (auto [px, py] : {std::pair{2, 2}, {kWidth - 3, kHeight - 3}, {x + 20, y}, {x, y + 20}})
        EXPECT_EQ(pixelFromBottom(px, py), black) << px << "," << py;

    run(3.1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mediatorClass, "MainMediator");
}

const LoadingCase kLoadingCases[] = {
    {"armature", "loading", true},
    {"no_movement", "loading_still", false},
    {"empty_file", "loading_blank", false},
    {"missing_file", "", false},
};

INSTANTIATE_TEST_SUITE_P(GlLoading, GlTranslateSceneLoading, ::testing::ValuesIn(kLoadingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
