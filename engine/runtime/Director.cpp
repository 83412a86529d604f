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

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

namespace {
DisplayLinkDirector* s_sharedDirector = nullptr;

// Where the statistics glyph image sits in the texture cache.
const char* const kStatsImageKey = "/kt_fps_images";

// Statistics smoothing and the values last shown, kept for the whole process.
float s_smoothedDeltaTime = 0.016f;
int64_t s_shownDrawCalls = 0;
int64_t s_shownVertices = 0;
float s_smoothedSecondsPerFrame = 0.f;

// The stack the old-style matrix functions work on; nothing changes it.
MATRIX_STACK_TYPE s_currentMatrixStack = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;

void releaseLabel(LabelAtlas*& label)
{
    if (label) {
        label->release();
        label = nullptr;
    }
}

template <typename T> void swapRetained(T*& field, T* value)
{
    if (field == value)
        return;
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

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

Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        if (s_sharedDirector) {
            setRenderHost(s_sharedDirector);
            s_sharedDirector->animationStopped = false;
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
const bool s_hostFactoryRegistered = (PlatformHost::setFactory(&makeHost), true);
} // namespace

Director* Director::peekInstance()
{
    return s_sharedDirector;
}

Director::Director() : timeSource(&Director::readMonotonicClock) {}

bool Director::readMonotonicClock(TimeValue& now)
{
    // Monotonic, so a wall-clock jump never turns into a huge or negative step.
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return false;
    now.seconds = ts.tv_sec;
    now.microseconds = ts.tv_nsec / 1000;
    return true;
}

void Director::setTimeSource(TimeSource source)
{
    timeSource = source ? std::move(source) : TimeSource(&Director::readMonotonicClock);
}

bool Director::init()
{
    setDefaultValues();

    notificationNode = nullptr;
    runningScene = nullptr;
    nextScene = nullptr;
    sceneStack.reserve(15);

    statsAccumulatedTime = 0.f;
    frameRate = 0.f;
    totalFrames = 0;
    fpsLabel = nullptr;
    drawCallsLabel = nullptr;
    vertexCountLabel = nullptr;
    lastUpdateTime = new TimeValue();
    secondsPerFrame = 1.f;
    paused = false;
    purgeNextFrame = false;
    restartNextFrame = false;
    winSize = Size::ZERO;
    openGLView = nullptr;
    contentScaleFactor = 1.f;

    console = new (std::nothrow) Console();
    scheduler = new (std::nothrow) Scheduler();
    actionManager = new (std::nothrow) ActionManager();
    scheduler->scheduleUpdate(actionManager, Scheduler::PRIORITY_SYSTEM, false);
    if (s_sharedDirector == this)
        AsyncTaskPool::setCallbackScheduler(scheduler);

    eventDispatcher = new (std::nothrow) EventDispatcher();

    eventAfterDraw = new (std::nothrow) EventCustom(EVENT_AFTER_DRAW);
    eventAfterDraw->setUserData(this);
    eventAfterVisit = new (std::nothrow) EventCustom(EVENT_AFTER_VISIT);
    eventAfterVisit->setUserData(this);
    eventAfterUpdate = new (std::nothrow) EventCustom(EVENT_AFTER_UPDATE);
    eventAfterUpdate->setUserData(this);
    eventProjectionChanged = new (std::nothrow) EventCustom(EVENT_PROJECTION_CHANGED);
    eventProjectionChanged->setUserData(this);

    initTextureCache();
    initMatrixStack();

    renderer = new (std::nothrow) Renderer();
    return true;
}

Director::~Director()
{
    // First, so its thread hands nothing more to the services going away below.
    if (console) {
        console->release();
        console = nullptr;
    }
    releaseLabel(fpsLabel);
    releaseLabel(drawCallsLabel);
    releaseLabel(vertexCountLabel);
    // Normally gone with reset; its loader and per-frame callback must not outlive the scheduler.
    destroyTextureCache();
    // Normally gone with reset too.
    if (animationCache)
        animationCache->release();
    if (spriteFrameCache)
        spriteFrameCache->release();
    if (s_sharedDirector == this)
        AsyncTaskPool::setCallbackScheduler(nullptr);
    scheduler->release();
    actionManager->release();
    if (runningScene)
        runningScene->release();
    if (notificationNode)
        notificationNode->release();

    eventAfterUpdate->release();
    eventAfterDraw->release();
    eventAfterVisit->release();
    eventProjectionChanged->release();
    delete renderer;
    eventDispatcher->release();
    delete lastUpdateTime;

    Configuration::destroyInstance();
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
        setRenderHost(nullptr);
    }
    // sceneStack releases its scenes as it goes.
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    double fps = conf->getValue("kite.fps", Value(60)).asDouble();
    animationInterval = 1.0 / fps;
    savedAnimationInterval = animationInterval;

    displayStats = conf->getValue("kite.display_fps", Value(false)).asBool();

    std::string projectionText = conf->getValue("kite.gl.projection", Value("3d")).asString();
    if (projectionText == "3d")
        projection = Projection::_3D;
    else if (projectionText == "2d")
        projection = Projection::_2D;
    else if (projectionText == "custom")
        projection = Projection::CUSTOM;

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

void Director::setOpenGLView(GLView* view)
{
    if (view == openGLView)
        return;
    Configuration::getInstance()->gatherGPUInfo();

    if (openGLView)
        openGLView->release();
    openGLView = view;
    if (openGLView)
        openGLView->retain();

    winSize = openGLView ? openGLView->getDesignResolutionSize() : Size::ZERO;
    statsLabelsDirty = true;
    if (openGLView)
        setGLDefaultValues();
    renderer->initGLView();
    eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(projection);
}

void Director::setAlphaBlending(bool on)
{
    const BlendFunc& blend = on ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::DISABLE;
    GL::blendFunc(blend.src, blend.dst);
}

void Director::setDepthTest(bool on)
{
    renderer->setDepthTest(on);
}

void Director::setClearColor(const Color4F& clearColor)
{
    renderer->setClearColor(clearColor);
}

void Director::onDesignResolutionChanged(const Size& designSize)
{
    winSize = designSize;
    statsLabelsDirty = true;
    setGLDefaultValues();
}

void Director::drawScene()
{
    calculateDeltaTime();

    if (openGLView)
        openGLView->pollEvents();

    if (!paused) {
        scheduler->update(deltaTime);
        eventDispatcher->dispatchEvent(eventAfterUpdate);
    }

    renderer->clear();

    if (nextScene)
        setNextScene();

    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (runningScene) {
        renderer->clearDrawStats();
        runningScene->render(renderer);
        eventDispatcher->dispatchEvent(eventAfterVisit);
    }

    if (notificationNode)
        notificationNode->visit(renderer, Mat4::IDENTITY, 0);

    if (displayStats)
        showStats();

    renderer->render();
    eventDispatcher->dispatchEvent(eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    ++totalFrames;

    if (openGLView)
        openGLView->swapBuffers();

    if (displayStats)
        calculateMPF();
}

void Director::calculateDeltaTime()
{
    TimeValue now;
    if (!timeSource(now)) {
        deltaTime = 0.f;
        return;
    }

    if (nextDeltaTimeZero) {
        deltaTime = 0.f;
        nextDeltaTimeZero = false;
    } else {
        deltaTime = static_cast<float>(now.seconds - lastUpdateTime->seconds) +
                    static_cast<float>(now.microseconds - lastUpdateTime->microseconds) / 1000000.0f;
        if (!(deltaTime > 0.f))
            deltaTime = 0.f;
    }
    *lastUpdateTime = now;
}

void Director::setNextScene()
{
    bool runningIsTransition = dynamic_cast<TransitionScene*>(runningScene) != nullptr;
    bool newIsTransition = dynamic_cast<TransitionScene*>(nextScene) != nullptr;

    if (!newIsTransition && runningScene) {
        runningScene->onExitTransitionDidStart();
        runningScene->onExit();
        if (sendCleanupToScene)
            runningScene->cleanup();
    }

    if (runningScene)
        runningScene->release();
    runningScene = nextScene;
    nextScene->retain();
    nextScene = nullptr;

    if (!runningIsTransition && runningScene) {
        runningScene->onEnter();
        runningScene->onEnterTransitionDidFinish();
    }
}

void Director::runWithScene(Scene* scene)
{
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    sendCleanupToScene = false;
    sceneStack.pushBack(scene);
    nextScene = scene;
}

void Director::replaceScene(Scene* scene)
{
    if (!runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == nextScene)
        return;

    if (nextScene) {
        if (nextScene->isRunning())
            nextScene->onExit();
        nextScene->cleanup();
        nextScene = nullptr;
    }

    ssize_t index = sceneStack.size() - 1;
    sendCleanupToScene = true;
    sceneStack.replace(index, scene);
    nextScene = scene;
}

void Director::popScene()
{
    sceneStack.popBack();
    ssize_t count = sceneStack.size();
    if (count == 0) {
        end();
    } else {
        sendCleanupToScene = true;
        nextScene = sceneStack.at(count - 1);
    }
}

void Director::popToRootScene()
{
    popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    ssize_t count = sceneStack.size();
    if (level >= count)
        return;

    Scene* top = sceneStack.at(sceneStack.size() - 1);
    if (top == runningScene) {
        sceneStack.popBack();
        --count;
    }
    while (count > level) {
        Scene* current = sceneStack.at(sceneStack.size() - 1);
        if (current->isRunning())
            current->onExit();
        current->cleanup();
        sceneStack.popBack();
        --count;
    }
    nextScene = sceneStack.at(sceneStack.size() - 1);
    sendCleanupToScene = true;
}

void Director::reset()
{
    if (runningScene) {
        runningScene->onExit();
        runningScene->cleanup();
        runningScene->release();
    }
    runningScene = nullptr;
    nextScene = nullptr;

    scheduler->unscheduleAll();
    eventDispatcher->removeAllEventListeners();

    sceneStack.clear();
    stopAnimation();

    releaseLabel(fpsLabel);
    releaseLabel(drawCallsLabel);
    releaseLabel(vertexCountLabel);

    // The loader thread reads files: it stops before the file utilities go.
    if (textureCache)
        textureCache->waitForQuit();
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
    GL::invalidateStateCache();
    destroyTextureCache();
}

void Director::purgeDirector()
{
    reset();
    if (openGLView) {
        openGLView->end();
        openGLView = nullptr;
    }
    release();
}

void Director::restartDirector()
{
    reset();
    initTextureCache();
    scheduler->scheduleUpdate(actionManager, Scheduler::PRIORITY_SYSTEM, false);
    PoolManager::getInstance()->getCurrentPool()->clear();

    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    if (manager && manager->getScriptEngine()) {
        ScriptEvent event(kRestartGame, nullptr);
        manager->getScriptEngine()->sendEvent(&event);
    }
}

void Director::pause()
{
    if (paused)
        return;
    savedAnimationInterval = animationInterval;
    setAnimationInterval(1 / 4.0);
    paused = true;
}

void Director::resume()
{
    if (!paused)
        return;
    setAnimationInterval(savedAnimationInterval);
    paused = false;
    deltaTime = 0;
    setNextDeltaTimeZero(true);
}

void Director::setScheduler(Scheduler* newScheduler)
{
    swapRetained(scheduler, newScheduler);
    if (s_sharedDirector == this)
        AsyncTaskPool::setCallbackScheduler(scheduler);
}

void Director::setActionManager(ActionManager* newActionManager)
{
    swapRetained(actionManager, newActionManager);
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    swapRetained(eventDispatcher, dispatcher);
}

void Director::setNotificationNode(Node* node)
{
    swapRetained(notificationNode, node);
}

void Director::initTextureCache()
{
    textureCache = new (std::nothrow) TextureCache();
}

void Director::destroyTextureCache()
{
    if (textureCache) {
        textureCache->waitForQuit();
        textureCache->release();
        textureCache = nullptr;
    }
}

Size Director::getWinSizeInPixels() const
{
    return Size(winSize.width * contentScaleFactor, winSize.height * contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return openGLView ? openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return openGLView ? openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != contentScaleFactor) {
        contentScaleFactor = scaleFactor;
        statsLabelsDirty = true;
    }
}

float Director::getZEye() const
{
    return winSize.height / 1.1566f;
}

void Director::setViewport()
{
    if (openGLView)
        openGLView->setViewPortInPoints(0, 0, winSize.width, winSize.height);
}

void Director::setProjection(Projection newProjection)
{
    Size size = winSize;
    setViewport();

    switch (newProjection) {
    case Projection::_3D: {
        float zeye = getZEye();
        Mat4 perspective, lookAt;
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
        Vec3 eye(size.width / 2, size.height / 2, zeye), center(size.width / 2, size.height / 2, 0.0f),
            up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_2D: {
        Mat4 ortho;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &ortho);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, ortho);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        break;
    }

    projection = newProjection;
    GL::setProjectionMatrixDirty();
    eventDispatcher->dispatchEvent(eventProjectionChanged);
}

void Director::initMatrixStack()
{
    modelViewStack = std::stack<Mat4>();
    projectionStack = std::stack<Mat4>();
    textureStack = std::stack<Mat4>();
    modelViewStack.push(Mat4::IDENTITY);
    projectionStack.push(Mat4::IDENTITY);
    textureStack.push(Mat4::IDENTITY);
}

void Director::resetMatrixStack()
{
    initMatrixStack();
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(modelViewStack, projectionStack, textureStack, type))
        s->push(s->top());
}

void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(modelViewStack, projectionStack, textureStack, type))
        if (s->size() > 1)
            s->pop();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(modelViewStack, projectionStack, textureStack, type))
        s->top() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(modelViewStack, projectionStack, textureStack, type))
        s->top() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(modelViewStack, projectionStack, textureStack, type))
        s->top().multiply(mat);
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION)
        return projectionStack.top();
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE)
        return textureStack.top();
    return modelViewStack.top();
}

Vec2 Director::convertToGL(const Vec2& point)
{
    if (!openGLView)
        return Vec2::ZERO;
    Mat4 clip;
    Mat4::multiply(projectionStack.top(), modelViewStack.top(), &clip);
    const float zClip = clip.m[14] / clip.m[15];
    const Size& glSize = openGLView->getDesignResolutionSize();
    Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);
    Vec4 glCoord;
    clip.getInversed().transformVector(clipCoord, &glCoord);
    return Vec2(glCoord.x / glCoord.w, glCoord.y / glCoord.w);
}

Vec2 Director::convertToUI(const Vec2& point)
{
    if (!openGLView)
        return Vec2::ZERO;
    Mat4 clip;
    Mat4::multiply(projectionStack.top(), modelViewStack.top(), &clip);
    Vec4 clipCoord;
    clip.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clipCoord);
    clipCoord.x /= clipCoord.w;
    clipCoord.y /= clipCoord.w;
    clipCoord.z /= clipCoord.w;
    const Size& glSize = openGLView->getDesignResolutionSize();
    return Vec2(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (0.5f - clipCoord.y * 0.5f));
}

void Director::createStatsLabel()
{
    std::string fpsText = "00.0";
    std::string drawCallsText = "000";
    std::string vertexText = "00000";

    if (fpsLabel && drawCallsLabel && vertexCountLabel) {
        fpsText = fpsLabel->getString();
        drawCallsText = drawCallsLabel->getString();
        vertexText = vertexCountLabel->getString();
    }
    if (fpsLabel || drawCallsLabel || vertexCountLabel) {
        releaseLabel(fpsLabel);
        releaseLabel(drawCallsLabel);
        releaseLabel(vertexCountLabel);
        if (textureCache)
            textureCache->removeTextureForKey(kStatsImageKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    const Texture2D::PixelFormat previousFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    Image* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image && image->initWithImageData(kt_fps_images_png, static_cast<long>(kt_fps_images_len())) && textureCache)
        texture = textureCache->addImage(image, kStatsImageKey);
    if (image)
        image->release();
    if (!texture) {
        Texture2D::setDefaultAlphaPixelFormat(previousFormat);
        return;
    }

    const float scale = 1.0f / contentScaleFactor;
    auto makeLabel = [scale, texture](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        if (!label)
            return label;
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scale);
        return label;
    };
    fpsLabel = makeLabel(fpsText);
    drawCallsLabel = makeLabel(drawCallsText);
    vertexCountLabel = makeLabel(vertexText);
    Texture2D::setDefaultAlphaPixelFormat(previousFormat);

    const float spacing = static_cast<float>(static_cast<int>(22.0f / contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    if (vertexCountLabel)
        vertexCountLabel->setPosition(origin + Vec2(0, spacing * 2));
    if (drawCallsLabel)
        drawCallsLabel->setPosition(origin + Vec2(0, spacing));
    if (fpsLabel)
        fpsLabel->setPosition(origin);
}

void Director::showStats()
{
    if (statsLabelsDirty) {
        createStatsLabel();
        statsLabelsDirty = false;
    }

    statsAccumulatedTime += deltaTime;

    if (!displayStats || !fpsLabel || !drawCallsLabel || !vertexCountLabel)
        return;

    char buffer[30];
    s_smoothedDeltaTime = deltaTime * 0.1f + s_smoothedDeltaTime * 0.9f;
    frameRate = 1.0f / s_smoothedDeltaTime;

    if (statsAccumulatedTime > 0.1f) {
        std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f", frameRate, secondsPerFrame);
        fpsLabel->setString(buffer);
        statsAccumulatedTime = 0.f;
    }

    const int64_t drawCalls = renderer->getDrawnBatches();
    const int64_t vertices = renderer->getDrawnVertices();
    if (drawCalls != s_shownDrawCalls) {
        std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu", static_cast<unsigned long>(drawCalls));
        drawCallsLabel->setString(buffer);
        s_shownDrawCalls = drawCalls;
    }
    if (vertices != s_shownVertices) {
        std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu", static_cast<unsigned long>(vertices));
        vertexCountLabel->setString(buffer);
        s_shownVertices = vertices;
    }

    vertexCountLabel->visit(renderer, Mat4::IDENTITY, 0);
    drawCallsLabel->visit(renderer, Mat4::IDENTITY, 0);
    fpsLabel->visit(renderer, Mat4::IDENTITY, 0);
}

void Director::calculateMPF()
{
    TimeValue now;
    if (!timeSource(now))
        return;
    const float spent = static_cast<float>(now.seconds - lastUpdateTime->seconds) +
                        static_cast<float>(now.microseconds - lastUpdateTime->microseconds) / 1000000.0f;
    secondsPerFrame = spent * 0.1f + s_smoothedSecondsPerFrame * 0.9f;
    s_smoothedSecondsPerFrame = secondsPerFrame;
}

void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    // The texture cache joins here as it arrives.
    if (spriteFrameCache)
        spriteFrameCache->removeUnusedSpriteFrames();
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::dispatchEvent(Event* event)
{
    if (eventDispatcher)
        eventDispatcher->dispatchEvent(event);
}

bool Director::getDepthInVisitingView(const Mat4& transform, float& depth) const
{
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        return false;
    depth = camera->getDepthInView(transform);
    return true;
}

bool Director::isVisitingCameraCulling() const
{
    return !runningScene || runningScene->getDefaultCamera() == Camera::getVisitingCamera();
}

void Director::gatherLights(std::vector<LightSource>& lights) const
{
    lights.clear();
    if (!runningScene)
        return;
    for (BaseLight* light : runningScene->getLights()) {
        LightSource source;
        source.type = static_cast<int>(light->getLightType());
        source.enabled = light->isEnabled();
        source.lightFlag = light->getLightFlag();
        source.color = light->getDisplayedColor();
        source.intensity = light->getIntensity();
        Mat4 toWorld = light->getNodeToWorldTransform();
        source.position = Vec3(toWorld.m[12], toWorld.m[13], toWorld.m[14]);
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

void ktGLPushMatrix()
{
    Director::getInstance()->pushMatrix(s_currentMatrixStack);
}

void ktGLPopMatrix()
{
    Director::getInstance()->popMatrix(s_currentMatrixStack);
}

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
    timeSource(*lastUpdateTime);
    animationStopped = false;
    if (Application* app = Application::getInstance())
        app->setAnimationInterval(animationInterval);
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::stopAnimation()
{
    animationStopped = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval)
{
    animationInterval = interval;
    if (!animationStopped) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::mainLoop()
{
    // Before anything else: the console's director commands must reach a paused or stopped director.
    if (console)
        console->tick();
    if (purgeNextFrame) {
        purgeNextFrame = false;
        purgeDirector();
    } else if (restartNextFrame) {
        restartNextFrame = false;
        restartDirector();
    } else if (!animationStopped) {
        drawScene();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace kite
