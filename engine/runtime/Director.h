#pragma once

#include <cstdint>
#include <functional>
#include <stack>
#include <utility>

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "renderer/RenderHost.h"

namespace kite {

class ActionManager;
class AnimationCache;
class Console;
class Event;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class SpriteFrameCache;
class TextureCache;
struct Color4F;

// Owns the frame loop, the scene stack and the per-frame services. Main thread only.
class Director : public Ref, public RenderHost
{
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    enum class Projection
    {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D
    };

    // A time stamp split as the clock gives it.
    struct TimeValue
    {
        long long seconds = 0;
        long long microseconds = 0;
    };
    // Reads the clock used for time steps; false when the read fails.
    using TimeSource = std::function<bool(TimeValue&)>;

    static Director* getInstance();
    // The director if one exists, without creating it.
    static Director* peekInstance();

    ~Director() override;
    virtual bool init();
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    void mainLoop() override = 0;

    void setDefaultValues();

    GLView* getOpenGLView() override { return _openGLView; }
    void setOpenGLView(GLView* view);

    void drawScene();
    void calculateDeltaTime();
    float getDeltaTime() const { return _deltaTime; }
    void setNextDeltaTimeZero(bool value) { _nextDeltaTimeZero = value; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    unsigned int getTotalFrames() const override { return _totalFrames; }

    // Scene stack.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    Scene* getRunningScene() { return _runningScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    void setNextScene();
    ssize_t getSceneStackSize() const { return _sceneStack.size(); }

    // Life.
    void end() override { _purgeNextFrame = true; }
    // Runs once as the director ends, before it lets go of its scenes, listeners and itself; a
    // restart or reset keeps it.
    void setEndCallback(std::function<void()> callback) { _endCallback = std::move(callback); }
    void restart() { _restartNextFrame = true; }
    void reset();
    void purgeDirector();
    void restartDirector();
    void pause() override;
    void resume() override;
    bool isPaused() const { return _paused; }

    double getAnimationInterval() const override { return _animationInterval; }

    // Services.
    Scheduler* getScheduler() const override { return _scheduler; }
    void setScheduler(Scheduler* newScheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* newActionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const override { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Console* getConsole() const { return _console; }

    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setClearColor(const Color4F& clearColor);

    void initTextureCache();
    void destroyTextureCache();

    // Sizes, projection and matrix stacks.
    const Size& getWinSize() const override { return _winSize; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const override { return _contentScaleFactor; }
    // Called by the GL view when its design resolution changes.
    void onDesignResolutionChanged(const Size& designSize) override;

    Projection getProjection() const { return _projection; }
    void setProjection(Projection newProjection);
    void setViewport();
    float getZEye() const;

    void initMatrixStack();
    void resetMatrixStack() override;
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const override;

    // View coordinates (origin top left, y down) to the GL world and back, through the current
    // projection and model-view matrices. Both need a GL view and give zero without one.
    Vec2 convertToGL(const Vec2& point) override;
    Vec2 convertToUI(const Vec2& point);

    void setDisplayStats(bool value) { _displayStats = value; }
    bool isDisplayStats() const { return _displayStats; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }

    // Drops what the engine's caches hold and nothing uses.
    void purgeCachedData();

    // The clock behind time steps: monotonic by default; tests inject their own.
    void setTimeSource(TimeSource source);
    static bool readMonotonicClock(TimeValue& now);

    // What the layers below read of the frame (see PlatformHost and RenderHost).
    void dispatchEvent(Event* event) override;
    bool getDepthInVisitingView(const Mat4& transform, float& depth) const override;
    bool getCullingWinSize(Size& winSize) const override;
    void gatherLights(std::vector<LightSource>& lights) const override;

protected:
    Director();

    void createStatsLabel();
    void showStats();
    void calculateMPF();

    bool _purgeNextFrame = false;
    bool _restartNextFrame = false;
    std::function<void()> _endCallback;
    std::stack<Mat4> _modelViewStack;
    std::stack<Mat4> _projectionStack;
    std::stack<Mat4> _textureStack;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0.f;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
    // Made by their own getInstance() on first use; dropped with reset() and with the director.
    SpriteFrameCache* _spriteFrameCache = nullptr;
    AnimationCache* _animationCache = nullptr;
    double _animationInterval = 1.0 / 60;
    double _savedAnimationInterval = 1.0 / 60;
    bool _displayStats = false;
    float _statsAccumulatedTime = 0.f;
    // The statistics' smoothing and the counts last shown belong to this director: one made
    // after another starts from its own frames.
    float _smoothedDeltaTime = 0.016f;
    float _smoothedSecondsPerFrame = 0.f;
    int64_t _shownDrawCalls = 0;
    int64_t _shownVertices = 0;
    float _frameRate = 0.f;
    LabelAtlas* _fpsLabel = nullptr;
    LabelAtlas* _drawCallsLabel = nullptr;
    LabelAtlas* _vertexCountLabel = nullptr;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.f;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _sceneStack;
    TimeValue* _lastUpdateTime = nullptr;
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::DEFAULT;
    Size _winSize;
    float _contentScaleFactor = 1.f;
    Node* _notificationNode = nullptr;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    bool _statsLabelsDirty = true;
    TimeSource _timeSource;

    friend class GLView;
    friend class SpriteFrameCache;
    friend class AnimationCache;
    friend class TransitionScene;
};

// The matrix operations of old code and scripts, on the current stack (always model-view).
void ktGLPushMatrix();
void ktGLPopMatrix();
void ktGLLoadMatrix(const Mat4* matrix);
void ktGLTranslatef(float x, float y, float z);

// The one concrete director: adds the stopped flag and what the display link drives.
class DisplayLinkDirector : public Director
{
public:
    DisplayLinkDirector() = default;

    void setAnimationInterval(double interval) override;
    void stopAnimation() override;
    void startAnimation() override;
    void mainLoop() override;

    bool isAnimationStopped() const { return _animationStopped; }

protected:
    bool _animationStopped = false;

    friend class Director;
};

} // namespace kite
