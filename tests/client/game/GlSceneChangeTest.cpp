/*
 * Changes scenes by class name and checks what becomes of the old mediator, the new one and the
 * stage the director runs. Records linked at static initialisation let the lookup find the scene
 * and mediator classes defined here; some of them fail on purpose. A change removes the current
 * mediator, makes the next scene and its mediator, and the director takes up the new stage in its
 * main loop. Static members note the last mediator made and how many were deleted, and SetUp
 * resets both for each test.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>

#include "2d/Scene.h"
#include "game/AppFacade.h"
#include "game/BaseSceneMediator.h"
#include "game/CAppConsts.h"
#include "game/RuntimeMediator.h"
#include "game/translateSceneParam.h"
#include "mvc/interfaces/IMediator.h"
#include "scenes/GameSceneBase.h"

using namespace kite;

namespace {

// A scene that can be made by name, and one whose creation fails.
class ChangeScene : public GameSceneBase
{
public:
    // Three records share one C++ class and differ in their create function: one works, one
    // returns null and one has none.
    static RuntimeScene classChangeScene;
    static RuntimeScene classFailingScene;
    static RuntimeScene classNoCreateScene;
    static GameSceneView* createScene()
    {
        // Null is returned when init fails, after the scene is deleted. On success the creation
        // reference goes to the autorelease pool, so the caller owns nothing.
        auto* scene = new ChangeScene();
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    static GameSceneView* failToCreate() { return nullptr; }
    RuntimeScene* getRuntimeScene() const override { return &classChangeScene; }
};
RuntimeScene ChangeScene::classChangeScene = {"ChangeScene", &ChangeScene::createScene,
                                              &GameSceneBase::classGameSceneBase, nullptr};
RuntimeScene ChangeScene::classFailingScene = {"FailingScene", &ChangeScene::failToCreate,
                                               &GameSceneBase::classGameSceneBase, nullptr};
RuntimeScene ChangeScene::classNoCreateScene = {"NoCreateScene", nullptr, &GameSceneBase::classGameSceneBase, nullptr};
// Building these objects adds the records to the lookup by name. They stand after the records
// because statics of one source file are initialised in the order of their definitions.
GAME_SCENE_CLASSINIT s_linkChangeScene(&ChangeScene::classChangeScene);
GAME_SCENE_CLASSINIT s_linkFailingScene(&ChangeScene::classFailingScene);
GAME_SCENE_CLASSINIT s_linkNoCreateScene(&ChangeScene::classNoCreateScene);

// A scene mediator that says when it goes; its records make it under a fixed name, or fail.
class ChangeMediator : public BaseSceneMediator
{
public:
    static RuntimeMediator classChangeMediator;
    static RuntimeMediator classNullMediator;
    static RuntimeMediator classNoCreateMediator;
    // Counts destroyed instances, including one that was made and then turned away.
    static int deleted;
    // Left dangling once the mediator is deleted, so tests then use it for comparison alone.
    static ChangeMediator* lastMade;
    // The same, as the framework holds it (safe to compare after it is deleted).
    static Mvc::Interfaces::IMediator* lastMadeAddress;
    static Mvc::Interfaces::IMediator* createMediator(const char* name, const void* view)
    {
        if (!name || !*name)
            return nullptr;
        lastMade = new ChangeMediator(name, view);
        // Converted to the interface while the object is alive; doing that later, from a pointer
        // to a deleted object, would not be valid.
        lastMadeAddress = lastMade;
        return lastMade;
    }
    static Mvc::Interfaces::IMediator* createNothing(const char*, const void*) { return nullptr; }
    ChangeMediator(const std::string& name, const void* view) : BaseSceneMediator(name, view) {}
    ~ChangeMediator() override { ++deleted; }
    RuntimeMediator* getRuntimeMediator() const override { return &classChangeMediator; }
};
RuntimeMediator ChangeMediator::classChangeMediator;
RuntimeMediator ChangeMediator::classNullMediator;
RuntimeMediator ChangeMediator::classNoCreateMediator;
int ChangeMediator::deleted = 0;
ChangeMediator* ChangeMediator::lastMade = nullptr;
Mvc::Interfaces::IMediator* ChangeMediator::lastMadeAddress = nullptr;
// The first string is the class name a change asks for, the second the name the mediator is made
// with. Asking for "ChangeMediator" thus registers "change_mediator".
MEDIATOR_CLASSINIT s_linkChangeMediator(&ChangeMediator::classChangeMediator, "ChangeMediator", "change_mediator",
                                        &ChangeMediator::createMediator, &BaseSceneMediator::classBaseSceneMediator);
MEDIATOR_CLASSINIT s_linkNullMediator(&ChangeMediator::classNullMediator, "NullMediator", "null_mediator",
                                      &ChangeMediator::createNothing, &BaseSceneMediator::classBaseSceneMediator);
// A null create function: the class can be found by name but not made.
MEDIATOR_CLASSINIT s_linkNoCreateMediator(&ChangeMediator::classNoCreateMediator, "NoCreateMediator",
                                          "no_create_mediator", nullptr, &BaseSceneMediator::classBaseSceneMediator);

class GlSceneChange : public test::HeadlessDirectorFixture
{
protected:
    GlSceneChange() : HeadlessDirectorFixture("scene-change", 64, 48) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        // The counters are static and would otherwise carry over from the test before.
        ChangeMediator::deleted = 0;
        ChangeMediator::lastMade = nullptr;
    }
    void TearDown() override
    {
        // The name is asked of the mediator itself, since tests leave different classes current.
        // After a change that failed there may be none.
        if (BaseSceneMediator* current = facade->getCurrentSceneMediator())
            delete facade->removeMediator(current->getMediatorName());
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    }
    void change(const char* mediatorClass, const char* sceneClass, void* userData = nullptr)
    {
        facade->translateSceneByMediator(mediatorClass, sceneClass, userData);
        // The director swaps scenes in its main loop, so one frame has to pass before
        // getRunningScene can show the result.
        director->mainLoop();
    }

    AppFacade* facade = nullptr;
};

TEST_F(GlSceneChange, TheFirstChangeRunsTheSceneAndMakesItsMediatorCurrent)
{
    int data = 7;
    // Covers the start from nothing, with no running scene to replace.
    ASSERT_EQ(director->getRunningScene(), nullptr);
    change("ChangeMediator", "ChangeScene", &data);
    ChangeMediator* mediator = ChangeMediator::lastMade;
    ASSERT_NE(mediator, nullptr);
    EXPECT_EQ(mediator->getMediatorName(), "change_mediator");
    EXPECT_EQ(facade->getCurrentSceneMediator(), mediator);
    // The user data arrives as the same pointer, so its target must outlive the use; here it is a
    // local that lasts for the whole test.
    EXPECT_EQ(mediator->getUserData(), &data);
    auto* scene = dynamic_cast<GameSceneBase*>(facade->getCurrentGameScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getRuntimeScene(), &ChangeScene::classChangeScene);
    // The director runs the stage that belongs to the scene view, not the view itself.
    EXPECT_EQ(director->getRunningScene(), scene->getStage());
}

TEST_F(GlSceneChange, ChangingToTheSameClassesReplacesWithNewInstances)
{
    change("ChangeMediator", "ChangeScene");
    ChangeMediator* first = ChangeMediator::lastMade;
    GameSceneView* firstScene = facade->getCurrentGameScene();
    change("ChangeMediator", "ChangeScene");
    // One deletion for two mediators made: the first is gone and the second is current.
    EXPECT_EQ(ChangeMediator::deleted, 1);
    EXPECT_NE(ChangeMediator::lastMade, first);
    EXPECT_EQ(facade->getCurrentSceneMediator(), ChangeMediator::lastMade);
    EXPECT_NE(facade->getCurrentGameScene(), firstScene);
    EXPECT_EQ(director->getRunningScene(), facade->getCurrentGameScene()->getStage());
}

// The real scene mediators of the client come from the registry the same way.
TEST_F(GlSceneChange, TheClientsMediatorClassesAreMadeByName)
{
    for (const char* mediatorClass : {"MainMediator", "LauncherSceneMediator", "BaseSceneMediator"}) {
        change(mediatorClass, "ChangeScene");
        ASSERT_NE(facade->getCurrentSceneMediator(), nullptr) << mediatorClass;
        // The class is read from the runtime record, so the check does not depend on the name the
        // mediator was registered under.
        EXPECT_STREQ(facade->getCurrentSceneMediator()->getRuntimeMediator()->m_lpszClassName, mediatorClass);
        EXPECT_EQ(director->getRunningScene(), facade->getCurrentGameScene()->getStage());
    }
}

struct FailedChange
{
    // Becomes part of the test name, so it may hold just letters, digits and underscores.
    const char* name;
    const char* mediatorClass;
    const char* sceneClass;
};

class GlSceneChangeFailure : public GlSceneChange, public ::testing::WithParamInterface<FailedChange>
{
};

// Where the next scene or its mediator cannot be made, the old mediator is gone all the same, no
// scene is current, and the director keeps drawing the old stage until a later change.
TEST_P(GlSceneChangeFailure, DropsTheOldMediatorAndKeepsTheOldStage)
{
    const FailedChange& c = GetParam();
    change("ChangeMediator", "ChangeScene");
    Scene* oldStage = director->getRunningScene();
    ASSERT_NE(oldStage, nullptr);
    // Held as the interface type, the one isLive is given, so that it can be looked up after the
    // object is gone.
    Mvc::Interfaces::IMediator* old = ChangeMediator::lastMadeAddress;
    // Cleared so that a null at the end proves no new mediator was built, even in the rows where
    // the mediator class is fine and the scene fails.
    ChangeMediator::lastMade = nullptr;

    change(c.mediatorClass, c.sceneClass);
    // The old mediator goes although nothing replaces it.
    EXPECT_EQ(ChangeMediator::deleted, 1);
    EXPECT_FALSE(BaseMediator::isLive(old));
    EXPECT_EQ(facade->getCurrentSceneMediator(), nullptr);
    EXPECT_EQ(facade->getCurrentGameScene(), nullptr);
    EXPECT_EQ(director->getRunningScene(), oldStage);
    EXPECT_EQ(ChangeMediator::lastMade, nullptr);

    // A failed change does not block the next one: with valid names a new stage replaces the old.
    change("ChangeMediator", "ChangeScene");
    EXPECT_NE(director->getRunningScene(), oldStage);
}

// The first five rows fail on the scene, the last three on the mediator. "changescene" shows that
// the lookup minds upper and lower case.
const FailedChange kFailedChanges[] = {
    {"unknown_scene", "ChangeMediator", "NoSuchScene"},
    {"scene_without_create", "ChangeMediator", "NoCreateScene"},
    {"scene_base_cannot_be_made", "ChangeMediator", "GameSceneBase"},
    {"scene_create_fails", "ChangeMediator", "FailingScene"},
    {"scene_name_case_differs", "ChangeMediator", "changescene"},
    {"unknown_mediator", "NoSuchMediator", "ChangeScene"},
    {"mediator_without_create", "NoCreateMediator", "ChangeScene"},
    {"mediator_create_fails", "NullMediator", "ChangeScene"},
};

INSTANTIATE_TEST_SUITE_P(GlFailures, GlSceneChangeFailure, ::testing::ValuesIn(kFailedChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A mediator registered under the text of the mediator class stops the change before anything.
TEST_F(GlSceneChange, AMediatorRegisteredUnderTheClassNameStopsTheChange)
{
    change("ChangeMediator", "ChangeScene");
    ChangeMediator* current = ChangeMediator::lastMade;
    // This name is the class text, not the "change_mediator" that the current mediator is
    // registered under, so both can be registered together.
    auto* squatter = new BaseMediator("ChangeMediator");
    facade->registerMediator(squatter);
    change("ChangeMediator", "ChangeScene");
    // Still the first mediator: the change stopped before a new one was made or the old one
    // deleted.
    EXPECT_EQ(ChangeMediator::lastMade, current);
    EXPECT_EQ(facade->getCurrentSceneMediator(), current);
    EXPECT_EQ(ChangeMediator::deleted, 0);
    // TearDown removes just the current scene mediator, so this one has to go here.
    delete facade->removeMediator("ChangeMediator");
}

// When the new mediator's name is taken (the old one was not passed as current), the view would
// ignore it: it is deleted rather than left to nobody, and the scene stays.
TEST_F(GlSceneChange, ANewMediatorWhoseNameIsTakenIsDeleted)
{
    change("ChangeMediator", "ChangeScene");
    ChangeMediator* current = ChangeMediator::lastMade;
    Scene* stage = director->getRunningScene();
    translateSceneParam param;
    // The notification is sent by hand because of this null: with no current mediator named, the
    // old one is not removed and keeps the name "change_mediator".
    param.current = nullptr;
    param.mediatorClass = "ChangeMediator";
    param.sceneClass = "ChangeScene";
    facade->sendNotification(CAppConsts::CHANGE_SCENE, &param, "");
    director->mainLoop();
    // A second mediator really was built. It asked for the name that is still taken, so it is the
    // one deleted, and the count below is 1.
    EXPECT_NE(ChangeMediator::lastMade, current);
    EXPECT_FALSE(BaseMediator::isLive(ChangeMediator::lastMadeAddress));
    EXPECT_EQ(ChangeMediator::deleted, 1);
    EXPECT_EQ(facade->getCurrentSceneMediator(), current);
    EXPECT_EQ(director->getRunningScene(), stage);
}

} // namespace
