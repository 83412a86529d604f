#pragma once

#include "2d/TransitionScene.h"
#include "base/Types.h"

namespace kite {

class NodeGrid;
class TiledGrid3DAction;

// The outgoing scene shrinks away spinning, then the incoming one grows back spinning the other way.
class TransitionRotoZoom : public TransitionScene
{
public:
    static TransitionRotoZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    TransitionRotoZoom() = default;
};

// The outgoing scene shrinks and jumps away; the incoming one jumps in and grows.
class TransitionJumpZoom : public TransitionScene
{
public:
    static TransitionJumpZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    TransitionJumpZoom() = default;
};

// The incoming scene moves in from the left over the outgoing one.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionMoveInL* create(float t, Scene* scene);

    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    TransitionMoveInL() = default;
    // Places the incoming scene where it starts.
    virtual void initScenes();
};

class TransitionMoveInR : public TransitionMoveInL
{
public:
    static TransitionMoveInR* create(float t, Scene* scene);

protected:
    TransitionMoveInR() = default;
    void initScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL
{
public:
    static TransitionMoveInT* create(float t, Scene* scene);

protected:
    TransitionMoveInT() = default;
    void initScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL
{
public:
    static TransitionMoveInB* create(float t, Scene* scene);

protected:
    TransitionMoveInB() = default;
    void initScenes() override;
};

// Both scenes slide together, the incoming one from the left.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionSlideInL* create(float t, Scene* scene);

    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // A new move of both scenes by the slide's offset.
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    TransitionSlideInL() = default;
    virtual void initScenes();
    void sceneOrder() override;
};

class TransitionSlideInR : public TransitionSlideInL
{
public:
    static TransitionSlideInR* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInR() = default;
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInB : public TransitionSlideInL
{
public:
    static TransitionSlideInB* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInB() = default;
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInT : public TransitionSlideInL
{
public:
    static TransitionSlideInT* create(float t, Scene* scene);
    ActionInterval* action() override;

protected:
    TransitionSlideInT() = default;
    void initScenes() override;
    void sceneOrder() override;
};

// The outgoing scene shrinks while the incoming one grows.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);

    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionShrinkGrow() = default;
};

// Flips the outgoing scene away around the vertical axis, then the incoming one in.
class TransitionFlipX : public TransitionSceneOriented
{
public:
    static TransitionFlipX* create(float t, Scene* s, Orientation o);
    static TransitionFlipX* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionFlipX() = default;
};

// The same around the horizontal axis.
class TransitionFlipY : public TransitionSceneOriented
{
public:
    static TransitionFlipY* create(float t, Scene* s, Orientation o);
    static TransitionFlipY* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionFlipY() = default;
};

// The same around a diagonal.
class TransitionFlipAngular : public TransitionSceneOriented
{
public:
    static TransitionFlipAngular* create(float t, Scene* s, Orientation o);
    static TransitionFlipAngular* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionFlipAngular() = default;
};

// Flips with a zoom out and back in.
class TransitionZoomFlipX : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipX* create(float t, Scene* s, Orientation o);
    static TransitionZoomFlipX* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionZoomFlipX() = default;
};

class TransitionZoomFlipY : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipY* create(float t, Scene* s, Orientation o);
    static TransitionZoomFlipY* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionZoomFlipY() = default;
};

class TransitionZoomFlipAngular : public TransitionSceneOriented
{
public:
    static TransitionZoomFlipAngular* create(float t, Scene* s, Orientation o);
    static TransitionZoomFlipAngular* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionZoomFlipAngular() = default;
};

// Fades to a colour over the outgoing scene, switches scenes while covered, fades back out.
class TransitionFade : public TransitionScene
{
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    // Through black.
    static TransitionFade* create(float duration, Scene* scene);

    bool initWithDuration(float t, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() = default;

    Color4B _color;
};

// Blends a picture of the outgoing scene into a picture of the incoming one, both taken once.
class TransitionCrossFade : public TransitionScene
{
public:
    static TransitionCrossFade* create(float t, Scene* scene);

    // Only the pictures draw, as children.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionCrossFade() = default;
};

// Turns the outgoing scene's tiles off in random order, uncovering the incoming scene.
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionTurnOffTiles();
    ~TransitionTurnOffTiles() override;
    void sceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr; // retained
};

// Opens the outgoing scene in three sliding columns and closes them over the incoming one.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    // The split of one half of the transition.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionSplitCols();
    ~TransitionSplitCols() override;
    void switchTargetToInscene();

    NodeGrid* _gridProxy = nullptr; // retained
};

// The same with three sliding rows.
class TransitionSplitRows : public TransitionSplitCols
{
public:
    static TransitionSplitRows* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSplitRows() = default;
};

// Shrinks the outgoing scene's tiles away in a sweep towards the top right.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionFadeTR* create(float t, Scene* scene);

    virtual ActionInterval* actionWithSize(const Size& size);
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionFadeTR();
    ~TransitionFadeTR() override;
    void sceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr; // retained
};

class TransitionFadeBL : public TransitionFadeTR
{
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeBL() = default;
};

class TransitionFadeUp : public TransitionFadeTR
{
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeUp() = default;
};

class TransitionFadeDown : public TransitionFadeTR
{
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeDown() = default;
};

} // namespace kite
