#include "2d/TransitionScene.h"

#include <cmath>
#include <new>

#include "2d/ActionInstant.h"
#include "2d/ActionManager.h"
#include "base/Log.h"
#include "base/Refusal.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite {

namespace {

// Marks the actions a transition runs on nodes it does not own.
constexpr int kTransitionActionTag = 0x7472616e;

} // namespace

TransitionScene* TransitionScene::create(float t, Scene* scene)
{
    return ktCreate(new (std::nothrow) TransitionScene(),
                    [&](TransitionScene* s) { return s->initWithDuration(t, scene); });
}

TransitionScene::~TransitionScene()
{
    if (_inScene)
        _inScene->release();
    if (_outScene)
        _outScene->release();
}

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    // Its actions take their durations from this one, and an action refuses a NaN duration.
    if (std::isnan(t)) {
        refuseCall("TransitionScene::initWithDuration", "the duration is not a number");
        return false;
    }
    if (!Scene::init())
        return false;
    // The course of a transition needs two different scenes: one leaving, one coming in.
    if (!scene) {
        log("TransitionScene: refused a null incoming scene");
        return false;
    }
    Director* director = Director::getInstance();
    if (scene == director->getRunningScene()) {
        log("TransitionScene: refused the running scene as the incoming scene");
        return false;
    }

    _duration = t;
    ktRetainAssign(_inScene, scene);
    Scene* out = director->getRunningScene();
    if (!out)
        out = Scene::create();
    if (!out)
        return false;
    ktRetainAssign(_outScene, out);

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outScene->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outScene->visit(renderer, transform, flags);
    }
}

void TransitionScene::onEnter()
{
    Director* director = Director::getInstance();
    // How the transition was installed (replacing its out scene, or pushed over it) is known the
    // first time it runs; coming back to it after a pop says nothing of the out scene.
    if (!_hasRun) {
        _hasRun = true;
        _isSendCleanupToScene = director->isSendCleanupToScene();
    }
    Scene::onEnter();
    director->getEventDispatcher()->setEnabled(false);
    // An out scene that left already (its transition went and came back) does not leave twice.
    if (_outScene->isRunning())
        _outScene->onExitTransitionDidStart();
    _inSceneLeft = false;
    _inScene->onEnter();
}

void TransitionScene::runTransitionAction(Node* target, Action* action)
{
    action->setTag(kTransitionActionTag);
    target->runAction(action);
    if (!_actionTargets.contains(target))
        _actionTargets.pushBack(target);
    // An out scene that left when the transition was pushed over plays its part again on the way back.
    if (target == _outScene && !_outScene->isRunning())
        target->getActionManager()->resumeTarget(target);
}

void TransitionScene::onExit()
{
    for (Node* target : _actionTargets)
        target->stopAllActionsByTag(kTransitionActionTag);
    _actionTargets.clear();
    Scene::onExit();
    Director* director = Director::getInstance();
    director->getEventDispatcher()->setEnabled(true);
    if (_outScene->isRunning()) {
        _outScene->onExit();
        _outSceneLeft = true;
    }
    if (director->getRunningScene() == _inScene) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        // Another scene change cut the transition short: its in scene leaves with it.
        _inScene->onExitTransitionDidStart();
        _inScene->onExit();
        _inSceneLeft = true;
    }
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    // Only a scene this transition saw leave is cleaned up by it, and once.
    if (_isSendCleanupToScene && _outSceneLeft) {
        _outSceneLeft = false;
        _outScene->cleanup();
    }
    if (_inSceneLeft) {
        _inSceneLeft = false;
        _inScene->cleanup();
    }
}

void TransitionScene::finish()
{
    _inScene->setVisible(true);
    _inScene->setPosition(0, 0);
    _inScene->setScale(1.0f);
    _inScene->setRotation(0.0f);
    _inScene->setAdditionalTransform(nullptr);

    _outScene->setVisible(false);
    _outScene->setPosition(0, 0);
    _outScene->setScale(1.0f);
    _outScene->setRotation(0.0f);
    _outScene->setAdditionalTransform(nullptr);

    schedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float dt)
{
    (void)dt;
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // A scene change asked for since this transition was installed wins over its hand-over.
    const Vector<Scene*>& stack = director->_sceneStack;
    if (stack.empty() || stack.at(stack.size() - 1) != this)
        return;
    if (!_hasRun)
        _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
    _outScene->setVisible(true);
}

CallFunc* TransitionScene::finishCall()
{
    return CallFunc::create([this]() { finish(); });
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

// ---- TransitionSceneOriented ---------------------------------------------------

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation)
{
    return ktCreate(new (std::nothrow) TransitionSceneOriented(),
                    [&](TransitionSceneOriented* s) { return s->initWithDuration(t, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    _orientation = orientation;
    return true;
}

} // namespace kite
