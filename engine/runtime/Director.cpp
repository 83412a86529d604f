/*
 * Drives the engine's frame loop and holds what a frame works with: the scene stack, the matrix
 * stacks, the scheduler, the event dispatcher and the renderer. mainLoop picks one action per
 * call: purge, restart, draw a frame, or only poll window events. Scene changes edit the stack at
 * once but only record the next scene; drawScene makes the switch later, between the update and
 * the rendering. reset tears down scenes and caches for both the purge and the restart, which then
 * rebuilds what it needs on the same object. The shared instance also serves as host for the
 * render and platform layers.
 */
#include "runtime/Director.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "2d/ActionManager.h"
#include "2d/AnimationCache.h"
#include "2d/Camera.h"
#include "2d/DirectionLight.h"
#include "2d/DrawPrimitives.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/LabelAtlas.h"
#include "2d/PointLight.h"
#include "2d/Scene.h"
#include "2d/SpotLight.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TransitionScene.h"
#include "base/AsyncTaskPool.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "runtime/Console.h"
#include "runtime/DefaultProjection.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/StatsGlyphs.h"
#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"
#include "base/Types.h"
#include "base/UserDefault.h"
#include "base/Value.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

// init builds one event object from each name, with the director as user data, and that object is
// dispatched again each time instead of a new one being made.
const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

namespace {
// Set by getInstance and cleared by the destructor. Code that touches process-wide state compares
// it with this first, so a director that is not the shared one leaves that state alone.
DisplayLinkDirector* s_sharedDirector = nullptr;

// Where the statistics glyph image sits in the texture cache.
const char* const kStatsImageKey = "/kt_fps_images";

// The stack the old-style matrix functions work on; nothing changes it.
MATRIX_STACK_TYPE s_currentMatrixStack = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;

// Takes the pointer by reference so that the caller's field becomes null along with the release; a
// second call on the same field then does nothing.
void releaseLabel(LabelAtlas*& label)
{
    if (label) {
        label->release();
        label = nullptr;
    }
}

// Null for a value outside the three stack types, which is why the matrix functions test the
// result before they use it.
std::stack<Mat4>* stackFor(std::stack<Mat4>& mv, std::stack<Mat4>& proj, std::stack<Mat4>& tex, MATRIX_STACK_TYPE type)
{
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &mv;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return &proj;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &tex;
    }
    return nullptr;
}
} // namespace

// Creates the director on first use. The shared pointer and the render host are set before init
// runs, because init compares the shared pointer with this, and because code it calls may ask for
// the instance and must get this one, not start a second. Returns null if the allocation fails.
Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        if (s_sharedDirector) {
            setRenderHost(s_sharedDirector);
            s_sharedDirector->_animationStopped = false;
            s_sharedDirector->init();
        }
    }
    return s_sharedDirector;
}

namespace {
// The layers below the runtime make the director through their host, as they always could.
PlatformHost* makeHost()
{
    return Director::getInstance();
}
// Runs during static initialisation; the comma expression turns a call made for its effect into
// the initialiser of a constant.
const bool s_hostFactoryRegistered = (PlatformHost::setFactory(&makeHost), true);
} // namespace

// Unlike getInstance, creates nothing: null before the first director and after the shared one is
// destroyed.
Director* Director::peekInstance()
{
    return s_sharedDirector;
}

Director::Director() : _timeSource(&Director::readMonotonicClock) {}

bool Director::readMonotonicClock(TimeValue& now)
{
    // Monotonic, so a wall-clock jump never turns into a huge or negative step.
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return false;
    now.seconds = ts.tv_sec;
    // Whole microseconds, with the rest dropped: 1,999 ns becomes 1.
    now.microseconds = ts.tv_nsec / 1000;
    return true;
}

// An empty function brings the monotonic clock back, so the frame code can call the time source
// without testing it.
void Director::setTimeSource(TimeSource source)
{
    _timeSource = source ? std::move(source) : TimeSource(&Director::readMonotonicClock);
}

// Builds the services in dependency order: the scheduler must exist before the action manager is
// scheduled on it, and the configured projection is read here but applied only when a view is set.
bool Director::init()
{
    setDefaultValues();

    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _sceneStack.reserve(15);

    _statsAccumulatedTime = 0.f;
    _frameRate = 0.f;
    _totalFrames = 0;
    _fpsLabel = nullptr;
    _drawCallsLabel = nullptr;
    _vertexCountLabel = nullptr;
    _lastUpdateTime = new TimeValue();
    _secondsPerFrame = 1.f;
    _paused = false;
    _purgeNextFrame = false;
    _restartNextFrame = false;
    _winSize = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.f;

    _console = new (std::nothrow) Console();
    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    // Actions advance only because the scheduler updates their manager. reset unschedules
    // everything, so restartDirector has to repeat this call.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    if (s_sharedDirector == this)
        AsyncTaskPool::setCallbackScheduler(_scheduler);

    _eventDispatcher = new (std::nothrow) EventDispatcher();

    _eventAfterDraw = new (std::nothrow) EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new (std::nothrow) EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new (std::nothrow) EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new (std::nothrow) EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initTextureCache();
    // The matrix functions read top() without a test, so each stack needs its identity entry
    // before anything can use it.
    initMatrixStack();

    _renderer = new (std::nothrow) Renderer();
    return true;
}

// Takes the services down in roughly the reverse of their use. Whatever reset has already released
// is null by now and is skipped.
Director::~Director()
{
    // First, so its thread hands nothing more to the services going away below.
    if (_console) {
        _console->release();
        _console = nullptr;
    }
    releaseLabel(_fpsLabel);
    releaseLabel(_drawCallsLabel);
    releaseLabel(_vertexCountLabel);
    // Normally gone with reset; its loader and per-frame callback must not outlive the scheduler.
    destroyTextureCache();
    // Normally gone with reset too.
    if (_animationCache)
        _animationCache->release();
    if (_spriteFrameCache)
        _spriteFrameCache->release();
    // The task pool must let go of the scheduler before the release below, or it would hand
    // callbacks to a destroyed object.
    if (s_sharedDirector == this)
        AsyncTaskPool::setCallbackScheduler(nullptr);
    _scheduler->release();
    _actionManager->release();
    if (_runningScene)
        _runningScene->release();
    if (_notificationNode)
        _notificationNode->release();

    _eventAfterUpdate->release();
    _eventAfterDraw->release();
    _eventAfterVisit->release();
    _eventProjectionChanged->release();
    delete _renderer;
    _eventDispatcher->release();
    delete _lastUpdateTime;

    Configuration::destroyInstance();
    // With the pointer cleared, the next getInstance builds a new director.
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
        setRenderHost(nullptr);
    }
    // sceneStack releases its scenes as it goes.
}

// Copies the start-up settings from the configuration, with a fallback for each missing key. The
// texture and image settings are process-wide, not the director's own.
void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    double fps = conf->getValue("kite.fps", Value(60)).asDouble();
    // The interval is in seconds per frame: 60 frames a second give about 0.0167.
    _animationInterval = 1.0 / fps;
    _savedAnimationInterval = _animationInterval;

    _displayStats = conf->getValue("kite.display_fps", Value(false)).asBool();

    std::string projectionText = conf->getValue("kite.gl.projection", Value("3d")).asString();
    // A text that matches none of the three leaves the projection as it was.
    if (projectionText == "3d")
        _projection = Projection::_3D;
    else if (projectionText == "2d")
        _projection = Projection::_2D;
    else if (projectionText == "custom")
        _projection = Projection::CUSTOM;

    const std::string pixelFormat = conf->getValue("kite.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Image::setPVRImagesHavePremultipliedAlpha(
        conf->getValue("kite.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// Swaps the view and brings all that depends on it up to date. Setting the view already in place
// does nothing; null leaves a window size of zero and skips the GL defaults.
void Director::setOpenGLView(GLView* view)
{
    if (view == _openGLView)
        return;
    Configuration::getInstance()->gatherGPUInfo();

    ktRetainAssign(_openGLView, view);

    // Must come before setGLDefaultValues, since the viewport and the projection are computed from
    // this size.
    _winSize = _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO;
    _statsLabelsDirty = true;
    if (_openGLView)
        setGLDefaultValues();
    _renderer->initGLView();
    _eventDispatcher->setEnabled(true);
}

// Also the way to recompute the projection after a size change: setProjection sets the viewport,
// rebuilds the matrices from the window size and tells the listeners.
void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on)
{
    // The blend-on case expects colours that are already multiplied by their alpha.
    const BlendFunc& blend = on ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::DISABLE;
    GL::blendFunc(blend.src, blend.dst);
}

void Director::setDepthTest(bool on)
{
    _renderer->setDepthTest(on);
}

void Director::setClearColor(const Color4F& clearColor)
{
    _renderer->setClearColor(clearColor);
}

// The new size is stored first because the projection and viewport set below read it. The
// statistics labels are rebuilt at their next showing, as the visible origin may have moved.
void Director::onDesignResolutionChanged(const Size& designSize)
{
    _winSize = designSize;
    _statsLabelsDirty = true;
    setGLDefaultValues();
}

// One frame, in a fixed order: time step, input, update, scene switch, drawing, buffer swap. The
// switch comes after the update so that a scene asked for there appears in this same frame, and
// before the visit so that no scene is swapped while it is being drawn.
void Director::drawScene()
{
    calculateDeltaTime();

    if (_openGLView)
        _openGLView->pollEvents();

    // A paused director still draws and can still switch scenes; only the scheduler's update and
    // the event after it are left out.
    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    _renderer->clear();

    if (_nextScene)
        setNextScene();

    // Matched by the popMatrix below, so changes to the modelview top during the frame do not
    // carry into the next.
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    // Visited after the running scene and with an identity transform, so it does not move with the
    // scene and stays in place across scene changes.
    if (_notificationNode)
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    if (_displayStats)
        showStats();

    _renderer->render();
    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;

    if (_openGLView)
        _openGLView->swapBuffers();

    // After the swap, so that the measured time covers the whole frame including the swap.
    if (_displayStats)
        calculateMPF();
}

// Sets the step for this frame in seconds, never below zero. If the clock fails, the step is 0 and
// the last reading is kept, so the next good reading spans the gap; a pending request for a zero
// step is kept as well.
void Director::calculateDeltaTime()
{
    TimeValue now;
    if (!_timeSource(now)) {
        _deltaTime = 0.f;
        return;
    }

    if (_nextDeltaTimeZero) {
        _deltaTime = 0.f;
        _nextDeltaTimeZero = false;
    } else {
        // Seconds and microseconds are subtracted as whole numbers before the conversion, because
        // a float cannot hold a large clock value to the microsecond. From 5 s 900,000 µs to 6 s
        // 100,000 µs gives 1 + (-0.8) = 0.2 s.
        _deltaTime = static_cast<float>(now.seconds - _lastUpdateTime->seconds) +
                     static_cast<float>(now.microseconds - _lastUpdateTime->microseconds) / 1000000.0f;
        // A replaced time source may step backwards; the scheduler then gets 0 and not a negative
        // step.
        if (!(_deltaTime > 0.f))
            _deltaTime = 0.f;
    }
    *_lastUpdateTime = now;
}

namespace {

bool runningSceneLeaves(Scene* running, const Vector<Scene*>& stack)
{
    // False with no running scene. A scene covered by a push is still in the stack, so it exits
    // without cleanup and can be entered again later.
    return running && !stack.contains(running);
}

} // namespace

// Carries out the change that the stack functions recorded: exits the old scene, makes the next
// one current, then enters it. Handlers called on the way may ask for further changes, so what is
// needed from the old state is read into locals first.
void Director::setNextScene()
{
    Scene* outgoing = _runningScene;
    auto* leavingTransition = dynamic_cast<TransitionScene*>(outgoing);
    auto* comingTransition = dynamic_cast<TransitionScene*>(_nextScene);
    // Taken before any handler of the leaving scenes asks for another change.
    const bool cleanupOutgoing = _sendCleanupToScene;
    // A transition exits the scene it takes over from itself; any other running scene leaves here.
    const bool exitOutgoing = outgoing && !(comingTransition && comingTransition->_outScene == outgoing);
    // The scene after a transition (its own incoming one, or one asked for meanwhile) runs before
    // the transition's exit tells its scenes, so what their handlers ask for follows it. Any other
    // leaving scene's handlers may ask for another scene, or empty the stack, before one is taken.
    const bool takeFirst = leavingTransition && exitOutgoing;
    Scene* incoming = nullptr;
    // Reads the pending scene when called, not when defined, so a request made by an exit handler
    // before the call is the one taken. The retain is the running scene's own reference, balanced
    // by the release when that scene leaves.
    auto take = [this, &incoming] {
        incoming = _nextScene;
        _nextScene = nullptr;
        if (incoming)
            incoming->retain();
        _runningScene = incoming;
    };

    if (takeFirst)
        take();
    if (exitOutgoing) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        // Its exit handlers may have taken it out of the stack (a replace while it left): it is
        // then not coming back either.
        if (cleanupOutgoing || runningSceneLeaves(outgoing, _sceneStack))
            outgoing->cleanup();
    }
    if (!takeFirst)
        take();

    // A finishing transition has already entered its incoming scene, and entering it again would
    // run onEnter twice. Worked out before the release below, which may destroy the transition.
    const bool enteredByTransition = incoming && leavingTransition && incoming == leavingTransition->getInScene();
    if (outgoing)
        outgoing->release();
    // No transition stands between the two scenes here, so both entry steps follow each other
    // directly. A transition that is itself the incoming scene is entered this way too.
    if (incoming && !enteredByTransition) {
        incoming->onEnter();
        incoming->onEnterTransitionDidFinish();
    }
}

namespace {

// The pending scene that a change is about to take out of the stack, retained; null when none is
// pending or the running scene is (it leaves at the switch).
Scene* holdPendingScene(Scene* next, Scene* running)
{
    if (!next || next == running)
        return nullptr;
    // The stack drops its reference when the scene is taken out; without this one the scene could
    // be destroyed before its cleanup.
    next->retain();
    return next;
}

// Exits (when it runs) and cleans up a scene a change took out of the stack. Called once the change
// is made, so that what its handlers ask for comes after it; the caller holds the scene.
void leaveStack(Scene* scene)
{
    // A scene that was pushed but never reached a switch was not entered, so it gets the cleanup
    // without an exit.
    if (scene->isRunning())
        scene->onExit();
    scene->cleanup();
}

void leaveStackAndRelease(Scene* scene)
{
    if (!scene)
        return;
    leaveStack(scene);
    scene->release();
}

// The running scene is cleaned up at the switch when no place in the stack keeps it, whatever
// changes were asked for since it began running.
} // namespace

// The scene is entered by the next drawScene, not by this call.
void Director::runWithScene(Scene* scene)
{
    pushScene(scene);
    startAnimation();
}

// Records the change only; the running scene goes on until the next frame's switch. A scene still
// pending from an earlier push stays in the stack beneath the new one and is entered only if the
// stack is popped back to it.
void Director::pushScene(Scene* scene)
{
    _sceneStack.pushBack(scene);
    _nextScene = scene;
    _sendCleanupToScene = runningSceneLeaves(_runningScene, _sceneStack);
}

// Swaps the top of the stack. With A running and B pushed but still pending, replacing by C turns
// the stack from A, B into A, C: B is cleaned up here, while A is still in the stack and so exits
// without cleanup at the switch.
void Director::replaceScene(Scene* scene)
{
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    // Already the pending scene; going on would displace it by itself and clean up a scene about
    // to run.
    if (scene == _nextScene)
        return;

    // Taken before the stack changes, while the stack still holds a reference to the scene.
    Scene* displaced = holdPendingScene(_nextScene, _runningScene);
    // A stack emptied by popping its last scene has nothing to replace: the scene takes the empty
    // place and runs until the end that the pop asked for.
    if (_sceneStack.empty())
        _sceneStack.pushBack(scene);
    else
        _sceneStack.replace(_sceneStack.size() - 1, scene);
    _nextScene = scene;
    _sendCleanupToScene = runningSceneLeaves(_runningScene, _sceneStack);
    leaveStackAndRelease(displaced);
}

// With A, B in the stack and B running, A becomes the next scene, and B, no longer in the stack,
// is cleaned up at the switch.
void Director::popScene()
{
    Scene* displaced = holdPendingScene(_nextScene, _runningScene);
    if (!_sceneStack.empty())
        _sceneStack.popBack();
    ssize_t count = _sceneStack.size();
    // Nothing is left to switch to. drawScene skips the switch for a null next scene, so the
    // running scene stays until the end takes effect.
    if (count == 0) {
        _nextScene = nullptr;
        end();
    } else {
        _nextScene = _sceneStack.at(count - 1);
    }
    _sendCleanupToScene = runningSceneLeaves(_runningScene, _sceneStack);
    leaveStackAndRelease(displaced);
}

void Director::popToRootScene()
{
    popToSceneStackLevel(1);
}

// The level is the number of scenes to keep. With A, B, C, D in the stack, D running and level 2,
// C is cleaned up by this call, B becomes the next scene, and D exits and is cleaned up at the
// switch. A level at or above the stack's size changes nothing.
void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    // A level below 0 names no place in the stack.
    if (level < 0 || level >= _sceneStack.size())
        return;

    // The running scene exits at the switch; the others above the level leave once the stack is
    // what this call makes it, from the top down.
    Vector<Scene*> leaving;
    // The list holds its own reference to each scene, so the scenes survive the pop until their
    // handlers have run.
    while (_sceneStack.size() > level) {
        Scene* top = _sceneStack.at(_sceneStack.size() - 1);
        if (top != _runningScene)
            leaving.pushBack(top);
        _sceneStack.popBack();
    }
    _nextScene = _sceneStack.at(_sceneStack.size() - 1);
    _sendCleanupToScene = runningSceneLeaves(_runningScene, _sceneStack);
    for (Scene* scene : leaving)
        leaveStack(scene);
}

// Shared teardown for purge and restart. The running scene leaves first, while the scheduler, the
// listeners and the caches its handlers may use still exist. The view, renderer, scheduler and
// dispatcher objects are kept, so a restart can go on with them.
void Director::reset()
{
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    _scheduler->unscheduleAll();
    _eventDispatcher->removeAllEventListeners();

    _sceneStack.clear();
    stopAnimation();

    releaseLabel(_fpsLabel);
    releaseLabel(_drawCallsLabel);
    releaseLabel(_vertexCountLabel);

    // The loader thread reads files: it stops before the file utilities go.
    if (_textureCache)
        _textureCache->waitForQuit();
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    AsyncTaskPool::destoryInstance();
    UserDefault::destroyInstance();
    // Forget the remembered GL state, so that later calls are not skipped on the strength of
    // values from before the teardown.
    GL::invalidateStateCache();
    destroyTextureCache();
}

// Final shutdown, reached from mainLoop. The exchange empties the stored callback before calling
// it, so it cannot run a second time.
void Director::purgeDirector()
{
    // The last moment the running game can still be heard: its scenes, listeners and scripts live.
    if (const std::function<void()> callback = std::exchange(_endCallback, nullptr))
        callback();
    reset();
    if (_openGLView) {
        _openGLView->end();
        _openGLView = nullptr;
    }
    // May destroy this object, so nothing after it may touch a member, here or in mainLoop.
    release();
}

// Restarts on the same director object. After reset there is no texture cache, no scheduled update
// and no running scene, and the animation is stopped; the first two are restored here, and the
// next runWithScene brings the others back.
void Director::restartDirector()
{
    reset();
    initTextureCache();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Peeks, so that a program without scripting does not get a script engine manager just by
    // restarting.
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    if (manager && manager->getScriptEngine()) {
        ScriptEvent event(kRestartGame, nullptr);
        manager->getScriptEngine()->sendEvent(&event);
    }
}

// Slows the loop to four frames a second and stops the updates, while drawing goes on. The early
// return matters: a second pause would save the slow interval, and resume could not bring the real
// one back.
void Director::pause()
{
    if (_paused)
        return;
    _savedAnimationInterval = _animationInterval;
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    setAnimationInterval(_savedAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    // Without this the first update after the pause could receive the time since the last slow
    // frame. It is set here too because setAnimationInterval does so only while the animation is
    // running.
    setNextDeltaTimeZero(true);
}

// The task pool is pointed at the new scheduler first, so it never refers to the old one after its
// release.
void Director::setScheduler(Scheduler* newScheduler)
{
    if (s_sharedDirector == this)
        AsyncTaskPool::setCallbackScheduler(newScheduler);
    ktRetainAssign(_scheduler, newScheduler);
}

void Director::setActionManager(ActionManager* newActionManager)
{
    ktRetainAssign(_actionManager, newActionManager);
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    ktRetainAssign(_eventDispatcher, dispatcher);
}

void Director::setNotificationNode(Node* node)
{
    ktRetainAssign(_notificationNode, node);
}

void Director::initTextureCache()
{
    _textureCache = new (std::nothrow) TextureCache();
}

// Waits for the loader thread before letting the cache go. Both reset and the destructor call it;
// the null left behind makes the second call do nothing.
void Director::destroyTextureCache()
{
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

// A window of 480 × 320 points with a factor of 2 gives 960 × 640.
Size Director::getWinSizeInPixels() const
{
    return Size(_winSize.width * _contentScaleFactor, _winSize.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

// The scale and spacing of the statistics labels derive from this factor, so a change makes them
// due for rebuilding.
void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        _statsLabelsDirty = true;
    }
}

namespace {

// Distance of the eye from the plane z = 0; a height of 640 gives about 553.3. The projection and
// getZEye share it so that both agree on where the eye is.
float zEyeFor(float height)
{
    return height / 1.1566f;
}

} // namespace

Mat4 defaultPerspectiveProjection(float width, float height)
{
    const float zeye = zEyeFor(height);
    Mat4 perspective, lookAt, projection;
    // For 960 × 640 the aspect is 1.5, the near plane lies at 10 and the far plane at about 553.3
    // + 320 = 873.3. Content is therefore visible from 320 behind the plane z = 0 up to 10 in
    // front of the eye.
    Mat4::createPerspective(60, width / height, 10, zeye + height / 2, &perspective);
    Mat4::createLookAt(Vec3(width / 2, height / 2, zeye), Vec3(width / 2, height / 2, 0.0f), Vec3(0.0f, 1.0f, 0.0f),
                       &lookAt);
    Mat4::multiply(perspective, lookAt, &projection);
    return projection;
}

float Director::getZEye() const
{
    return zEyeFor(_winSize.height);
}

void Director::setViewport()
{
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSize.width, _winSize.height);
}

// Also the way to reapply the current projection: there is no early return for an unchanged value,
// since the window size may have changed. The matrices are replaced at the top of their stacks,
// without a push.
void Director::setProjection(Projection newProjection)
{
    Size size = _winSize;
    setViewport();

    switch (newProjection) {
    case Projection::_3D: {
        loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, defaultPerspectiveProjection(size.width, size.height));
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_2D: {
        Mat4 ortho;
        // One unit is one point with the origin at the bottom left; z from -1024 to 1024 is kept
        // and has no effect on size.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &ortho);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, ortho);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    // Leaves both matrices alone. The event below still goes out, so a listener can load matrices
    // of its own.
    case Projection::CUSTOM:
        break;
    }

    _projection = newProjection;
    GL::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

// Starts again with one identity in each stack, dropping whatever unmatched pushes had left there.
void Director::initMatrixStack()
{
    _modelViewStack = std::stack<Mat4>();
    _projectionStack = std::stack<Mat4>();
    _textureStack = std::stack<Mat4>();
    _modelViewStack.push(Mat4::IDENTITY);
    _projectionStack.push(Mat4::IDENTITY);
    _textureStack.push(Mat4::IDENTITY);
}

void Director::resetMatrixStack()
{
    initMatrixStack();
}

// Duplicates the top, so later changes work on the copy and the matching pop brings the earlier
// matrix back.
void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(_modelViewStack, _projectionStack, _textureStack, type))
        s->push(s->top());
}

// The last entry is never removed: an extra pop is ignored, and top() stays valid for the other
// matrix functions.
void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(_modelViewStack, _projectionStack, _textureStack, type))
        if (s->size() > 1)
            s->pop();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(_modelViewStack, _projectionStack, _textureStack, type))
        s->top() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(_modelViewStack, _projectionStack, _textureStack, type))
        s->top() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(_modelViewStack, _projectionStack, _textureStack, type))
        s->top().multiply(mat);
}

// A type that is neither projection nor texture gives the modelview matrix. The reference points
// into the stack: it shows later changes to that entry and ends when the entry is popped.
const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION)
        return _projectionStack.top();
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE)
        return _textureStack.top();
    return _modelViewStack.top();
}

// Turns a view point, with y running down from the top, into a point in the world's plane z = 0 by
// undoing the projection. Zero without a view.
Vec2 Director::convertToGL(const Vec2& point)
{
    if (!_openGLView)
        return Vec2::ZERO;
    Mat4 clip;
    Mat4::multiply(_projectionStack.top(), _modelViewStack.top(), &clip);
    // Depth of the world origin after projection. Giving the point this depth makes the inverse
    // land on the plane z = 0 when the view looks straight at that plane, as the default
    // projections do.
    const float zClip = clip.m[14] / clip.m[15];
    const Size& glSize = _openGLView->getDesignResolutionSize();
    // Maps to the clip range of -1 to 1 and flips y. In a 960 × 640 design, (0, 0) becomes (-1, 1)
    // and (480, 320) becomes (0, 0).
    Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);
    Vec4 glCoord;
    clip.getInversed().transformVector(clipCoord, &glCoord);
    return Vec2(glCoord.x / glCoord.w, glCoord.y / glCoord.w);
}

// The reverse of convertToGL: projects a point of the plane z = 0, divides by w for perspective,
// then maps -1 to 1 onto the design size. Clip (0, 0) is the centre, and clip y = 1 is y = 0 at
// the top.
Vec2 Director::convertToUI(const Vec2& point)
{
    if (!_openGLView)
        return Vec2::ZERO;
    Mat4 clip;
    Mat4::multiply(_projectionStack.top(), _modelViewStack.top(), &clip);
    Vec4 clipCoord;
    clip.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clipCoord);
    clipCoord.x /= clipCoord.w;
    clipCoord.y /= clipCoord.w;
    clipCoord.z /= clipCoord.w;
    const Size& glSize = _openGLView->getDesignResolutionSize();
    return Vec2(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (0.5f - clipCoord.y * 0.5f));
}

// Builds the three labels, or rebuilds them after a size or scale change. If the glyph texture
// cannot be made, the labels stay null and showStats draws nothing.
void Director::createStatsLabel()
{
    std::string fpsText = "00.0";
    std::string drawCallsText = "000";
    std::string vertexText = "00000";

    // The old texts are carried over because showStats rewrites a count only when it changes; a
    // new label would otherwise show its placeholder while the count stayed the same.
    if (_fpsLabel && _drawCallsLabel && _vertexCountLabel) {
        fpsText = _fpsLabel->getString();
        drawCallsText = _drawCallsLabel->getString();
        vertexText = _vertexCountLabel->getString();
    }
    if (_fpsLabel || _drawCallsLabel || _vertexCountLabel) {
        releaseLabel(_fpsLabel);
        releaseLabel(_drawCallsLabel);
        releaseLabel(_vertexCountLabel);
        if (_textureCache)
            _textureCache->removeTextureForKey(kStatsImageKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // The default pixel format is process-wide, so it is changed only while the labels are built
    // and is put back on both ways out.
    const Texture2D::PixelFormat previousFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    Image* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image && image->initWithImageData(kt_fps_images_png, static_cast<long>(kt_fps_images_len())) && _textureCache)
        texture = _textureCache->addImage(image, kStatsImageKey);
    if (image)
        image->release();
    if (!texture) {
        Texture2D::setDefaultAlphaPixelFormat(previousFormat);
        return;
    }

    const float scale = 1.0f / _contentScaleFactor;
    auto makeLabel = [scale, texture](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        if (!label)
            return label;
        // create returns an autoreleased label, which the pool would drop at the end of the frame;
        // this reference belongs to the field and is given back by releaseLabel.
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scale);
        return label;
    };
    _fpsLabel = makeLabel(fpsText);
    _drawCallsLabel = makeLabel(drawCallsText);
    _vertexCountLabel = makeLabel(vertexText);
    Texture2D::setDefaultAlphaPixelFormat(previousFormat);

    // Cut to whole units: a factor of 3 gives 22 / 3 = 7.33, so 7, and the labels stand at 0, 7
    // and 14 above the visible origin.
    const float spacing = static_cast<float>(static_cast<int>(22.0f / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    if (_vertexCountLabel)
        _vertexCountLabel->setPosition(origin + Vec2(0, spacing * 2));
    if (_drawCallsLabel)
        _drawCallsLabel->setPosition(origin + Vec2(0, spacing));
    if (_fpsLabel)
        _fpsLabel->setPosition(origin);
}

void Director::showStats()
{
    // Rebuilding waits until the labels are really shown, so several size changes in between cost
    // one rebuild.
    if (_statsLabelsDirty) {
        createStatsLabel();
        _statsLabelsDirty = false;
    }

    _statsAccumulatedTime += _deltaTime;

    if (!_displayStats || !_fpsLabel || !_drawCallsLabel || !_vertexCountLabel)
        return;

    char buffer[30];
    // Each frame counts for a tenth and the history for nine tenths. A smoothed 0.016 s followed
    // by a 0.026 s frame gives 0.017 s, shown as about 58.8 frames a second.
    _smoothedDeltaTime = _deltaTime * 0.1f + _smoothedDeltaTime * 0.9f;
    _frameRate = 1.0f / _smoothedDeltaTime;

    // The frame rate text changes only after more than a tenth of a second has built up, as a new
    // text for each frame could not be read.
    if (_statsAccumulatedTime > 0.1f) {
        std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f", _frameRate, _secondsPerFrame);
        _fpsLabel->setString(buffer);
        _statsAccumulatedTime = 0.f;
    }

    // Read before the labels are visited, so what they draw in this frame is not in the figures.
    const int64_t drawCalls = _renderer->getDrawnBatches();
    const int64_t vertices = _renderer->getDrawnVertices();
    if (drawCalls != _shownDrawCalls) {
        std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu", static_cast<unsigned long>(drawCalls));
        _drawCallsLabel->setString(buffer);
        _shownDrawCalls = drawCalls;
    }
    if (vertices != _shownVertices) {
        std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu", static_cast<unsigned long>(vertices));
        _vertexCountLabel->setString(buffer);
        _shownVertices = vertices;
    }

    _vertexCountLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawCallsLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _fpsLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

// Measures from the clock reading at the start of the frame to now and smooths it like the frame
// rate: 0.010 s before and 0.020 s now give 0.011 s. showStats has already run, so the result
// appears in a later frame. A failed clock keeps the old value.
void Director::calculateMPF()
{
    TimeValue now;
    if (!_timeSource(now))
        return;
    const float spent = static_cast<float>(now.seconds - _lastUpdateTime->seconds) +
                        static_cast<float>(now.microseconds - _lastUpdateTime->microseconds) / 1000000.0f;
    _secondsPerFrame = spent * 0.1f + _smoothedSecondsPerFrame * 0.9f;
    _smoothedSecondsPerFrame = _secondsPerFrame;
}

// Gives back memory while the game goes on: sprite frames still in use stay, and the caches remain
// usable, unlike in reset.
void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    // The texture cache joins here as it arrives.
    if (_spriteFrameCache)
        _spriteFrameCache->removeUnusedSpriteFrames();
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::dispatchEvent(Event* event)
{
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(event);
}

// False, with depth left untouched, when no camera is being visited.
bool Director::getDepthInVisitingView(const Mat4& transform, float& depth) const
{
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        return false;
    depth = camera->getDepthInView(transform);
    return true;
}

// The window's size is a valid culling area only for the scene's default camera; while another
// camera is visiting, the result is false and winSize is not written. With no running scene the
// window size is given.
bool Director::getCullingWinSize(Size& winSize) const
{
    if (_runningScene && _runningScene->getDefaultCamera() != Camera::getVisitingCamera())
        return false;
    winSize = _winSize;
    return true;
}

// Copies the running scene's lights into plain records, so the renderer needs no light classes.
// The list is emptied first and stays empty without a running scene. Fields a light type does not
// have keep the record's initial values.
void Director::gatherLights(std::vector<LightSource>& lights) const
{
    lights.clear();
    if (!_runningScene)
        return;
    for (BaseLight* light : _runningScene->getLights()) {
        LightSource source;
        source.type = static_cast<int>(light->getLightType());
        source.enabled = light->isEnabled();
        source.lightFlag = light->getLightFlag();
        source.color = light->getDisplayedColor();
        source.intensity = light->getIntensity();
        Mat4 toWorld = light->getNodeToWorldTransform();
        // The translation part of the node's world matrix, which is the light's position in the
        // world.
        source.position = Vec3(toWorld.m[12], toWorld.m[13], toWorld.m[14]);
        // The reported type decides the cast, so a light class must return the type that matches
        // it.
        switch (light->getLightType()) {
        case LightType::DIRECTIONAL:
            source.direction = static_cast<DirectionLight*>(light)->getDirectionInWorld();
            break;
        case LightType::POINT:
            source.range = static_cast<PointLight*>(light)->getRange();
            break;
        case LightType::SPOT: {
            auto* spot = static_cast<SpotLight*>(light);
            source.direction = spot->getDirectionInWorld();
            source.range = spot->getRange();
            source.cosInnerAngle = spot->getCosInnerAngle();
            source.cosOuterAngle = spot->getCosOuterAngle();
            break;
        }
        case LightType::AMBIENT:
            break;
        }
        lights.push_back(source);
    }
}

// This and the next three functions work on the shared director's modelview stack and create the
// director if there is none yet.
void ktGLPushMatrix()
{
    Director::getInstance()->pushMatrix(s_currentMatrixStack);
}

void ktGLPopMatrix()
{
    Director::getInstance()->popMatrix(s_currentMatrixStack);
}

// A null matrix leaves the stack unchanged.
void ktGLLoadMatrix(const Mat4* matrix)
{
    if (matrix)
        Director::getInstance()->loadMatrix(s_currentMatrixStack, *matrix);
}

void ktGLTranslatef(float x, float y, float z)
{
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(s_currentMatrixStack, translation);
}

// ---- DisplayLinkDirector -------------------------------------------------------

void DisplayLinkDirector::startAnimation()
{
    // Takes a new reference time, and the request below makes the first step zero, so time spent
    // stopped never reaches the scheduler.
    _timeSource(*_lastUpdateTime);
    _animationStopped = false;
    if (Application* app = Application::getInstance())
        app->setAnimationInterval(_animationInterval);
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::stopAnimation()
{
    // Only sets a flag: mainLoop stops drawing, but still ticks the console and polls the window.
    _animationStopped = true;
}

// While running, the stop and start pass the new interval on to the application. While stopped it
// is only stored, so that changing the interval does not start the animation; the next
// startAnimation passes it on.
void DisplayLinkDirector::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    if (!_animationStopped) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::mainLoop()
{
    // Before anything else: the console's director commands must reach a paused or stopped director.
    if (_console)
        _console->tick();
    // A purge wins over a restart asked for at the same time. The flag is cleared first because
    // the director may no longer exist when purgeDirector returns.
    if (_purgeNextFrame) {
        _purgeNextFrame = false;
        purgeDirector();
    } else if (_restartNextFrame) {
        _restartNextFrame = false;
        restartDirector();
    } else if (!_animationStopped) {
        drawScene();
        // Objects autoreleased during the frame live until here, so they can be used throughout
        // the frame without a retain.
        PoolManager::getInstance()->getCurrentPool()->clear();
    } else if (_openGLView) {
        // Stopped (minimised): no frames, but the window is still heard, or it could never be
        // restored or closed.
        _openGLView->pollEvents();
    }
}

} // namespace kite
