#pragma once

#include <cstdint>

#include "2d/Scene.h"

namespace kite {

class Action;
class ActionInterval;
class CallFunc;

// A scene that stands between the running scene and the next one for a while, drawing both, and
// then hands over to the next one. It drives the two scenes' enter and exit calls itself; the
// director does not enter or exit scenes on either side of it. The two scenes are not children.
class TransitionScene : public Scene
{
public:
    // Which way the flip transitions turn.
    enum class Orientation : int32_t
    {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    // Null, with a log line, when the incoming scene is null or already the running scene.
    static TransitionScene* create(float t, Scene* scene);

    bool initWithDuration(float t, Scene* scene);

    // Called by the last action: resets both scenes and hands over at the next scheduler update.
    void finish();
    void hideOutShowIn();

    // Runs one of the transition's own actions on its scenes or their stand-ins. They all stop
    // when the transition leaves: cut short (another scene pushed over it, say), it starts them
    // again if it comes back, and none may call it once it went.
    void runTransitionAction(Node* target, Action* action);

    Scene* getInScene() const { return _inScene; }
    float getDuration() const { return _duration; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    TransitionScene() = default;
    ~TransitionScene() override;

    // Chooses the draw order; the incoming scene is on top unless a subclass says otherwise.
    virtual void sceneOrder();
    void setNewScene(float dt);
    // The last step of a transition's actions: a CallFunc that calls finish.
    CallFunc* finishCall();

    Scene* _inScene = nullptr;  // retained
    Scene* _outScene = nullptr; // retained
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    // Entered once: from then on the send-cleanup flag says how it was installed.
    bool _hasRun = false;
    // Scenes this transition sent their exit, to be cleaned up with it.
    bool _outSceneLeft = false;
    bool _inSceneLeft = false;
    // What runTransitionAction ran actions on.
    Vector<Node*> _actionTargets;

    friend class Director;
};

// A transition with a direction.
class TransitionSceneOriented : public TransitionScene
{
public:
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);

    bool initWithDuration(float t, Scene* scene, Orientation orientation);

protected:
    TransitionSceneOriented() = default;

    Orientation _orientation = Orientation::LEFT_OVER;
};

// Transitions whose actions may be eased.
class TransitionEaseScene
{
public:
    virtual ~TransitionEaseScene() = default;
    // The action to run: eased, or the one given.
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

} // namespace kite
