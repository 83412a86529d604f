/*
 * Shows a loading screen and then, from a one-shot timer, asks the facade to change to the stored
 * target. init arms the timer and onExit cancels it. setTranslateToScene has to be called before
 * the timer fires, because onChangeTime reads the stored names and data only at that moment.
 */
#include "scenes/TranslateScene.h"

#include <new>

#include "2d/LayerColor.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "game/AppFacade.h"
#include "game/BaseSceneMediator.h"
#include "game/CAppConsts.h"
#include "game/translateSceneParam.h"
#include "runtime/Director.h"

using namespace kite;

namespace {

const char kClassName[] = "TranslateScene";

GameSceneView* makeTranslateScene()
{
    return TranslateScene::createScene();
}

} // namespace

RuntimeScene TranslateScene::classTranslateScene = {kClassName, &makeTranslateScene, &GameSceneBase::classGameSceneBase,
                                                    nullptr};
static GAME_SCENE_CLASSINIT s_initTranslateScene(&TranslateScene::classTranslateScene);

TranslateScene* TranslateScene::createScene()
{
    auto* scene = new (std::nothrow) TranslateScene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

TranslateScene::~TranslateScene() = default;

bool TranslateScene::init()
{
    if (!GameSceneBase::init())
        return false;
    _backgroundLayer = LayerColor::create(Color4B::BLACK);
    if (!_backgroundLayer)
        return false;
    addChild(_backgroundLayer);

    // The file has to be registered before the armature can be created from it by name; onExit
    // takes the registration out again.
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(LOADING_ARMATURE_FILE);
    _loading = studio::Armature::create(LOADING_ARMATURE);
    if (_loading) {
        const Size& window = Director::getInstance()->getWinSize();
        // In a window of 1280 by 720 this is the point (1080, 172).
        _loading->setPosition(Vec2(window.width - 200.0f, window.height * 0.1f + 100.0f));
        // Does nothing when the armature has no movement.
        _loading->getAnimation()->playWithIndex(0, -1, -1);
        _loading->getAnimation()->resume();
        addChild(_loading);
    }

    // Made before the scene runs, so the timer starts paused and counts from onEnter.
    scheduleOnce(static_cast<SEL_SCHEDULE>(&TranslateScene::onChangeTime), CHANGE_DELAY);
    return true;
}

void TranslateScene::onExit()
{
    studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(LOADING_ARMATURE_FILE);
    GameSceneBase::onExit();
    // Cancels a change still pending, so a scene that left early cannot switch scenes later.
    unscheduleAllCallbacks();
}

RuntimeScene* TranslateScene::getRuntimeScene() const
{
    return &classTranslateScene;
}

void TranslateScene::setTranslateToScene(const std::string& mediatorClass, const std::string& sceneClass,
                                         void* userData)
{
    _mediatorClass = mediatorClass;
    _sceneClass = sceneClass;
    _userData = userData;
}

void TranslateScene::onChangeTime(float dt)
{
    (void)dt;
    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    translateSceneParam param;
    // The current mediator is looked up when the timer fires, not when the target was set. param
    // is a local, so its address is valid only until this method returns.
    param.current = facade->getCurrentSceneMediator();
    param.userData = _userData;
    param.mediatorClass = _mediatorClass;
    param.sceneClass = _sceneClass;
    facade->sendNotification(CAppConsts::CHANGE_SCENE, &param, "");
}
