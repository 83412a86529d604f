/*
 * Builds the scene-to-scene effects: moves, slides, zooms, flips, fades and tile effects. Each
 * effect's onEnter first runs the base class's onEnter, then sets the starting pose of the scenes
 * or prepares pictures, layers or grid proxies, and starts timed actions on them. One sequence in
 * each effect ends with the finish callback, which hands over to the incoming scene; where a
 * needed helper object could not be made, onEnter calls finish directly. Families share one
 * onEnter and vary it through virtual hooks for the start position, the action, the easing and the
 * draw order.
 */
#include "2d/Transitions.h"

#include <new>

#include "2d/ActionCamera.h"
#include "2d/ActionComposite.h"
#include "2d/ActionEase.h"
#include "2d/ActionGrid.h"
#include "2d/ActionInstant.h"
#include "2d/ActionProperty.h"
#include "2d/ActionTiledGrid.h"
#include "2d/LayerColor.h"
#include "2d/NodeGrid.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// Tag of the layer that both fades add as a child. Their onExit finds the layer by this tag, so
// adding and removing must use the same value.
constexpr int kSceneFade = static_cast<int>(0xFADEFADE);
constexpr uint32_t kDepth24Stencil8 = 0x88F0;
// The three blend factors carry OpenGL's own numeric values, since BlendFunc takes plain numbers.
// Only the cross fade uses them.
constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
// The slides move both scenes half a point less than the window, so no seam shows between them.
constexpr float kSlideGap = 0.5f;

Size winSize()
{
    return Director::getInstance()->getWinSize();
}

// Twelve rows, and as many columns as keep the tiles about square.
Size tilesGrid()
{
    // The cast drops the fraction: a 960 by 640 window gives 12 * 960 / 640 = 18 columns, and 1136
    // by 640 gives 21.3, so 21. The height must not be zero, and a window narrower than a twelfth
    // of its height would get no columns.
    const Size s = winSize();
    return Size(static_cast<float>(static_cast<int>(12.0f * s.width / s.height)), 12.0f);
}

// The transitions' constructors are protected, so each create does its own new and passes the
// object in here to be initialised. The allocation does not throw, so the pointer may be null when
// it reaches ktCreate.
template <typename T> T* createTransition(T* made, float t, Scene* scene)
{
    return ktCreate(made, [&](T* tr) { return tr->initWithDuration(t, scene); });
}

// As createTransition, for the flips, whose three-argument initWithDuration also takes the
// orientation.
template <typename T> T* createOriented(T* made, float t, Scene* scene, TransitionScene::Orientation o)
{
    return ktCreate(made, [&](T* tr) { return tr->initWithDuration(t, scene, o); });
}

// Flip parameters: the Z angle change and the incoming scene's start angle for an orientation.
struct FlipAngles
{
    float deltaZ;
    float inAngleZ;
};

// Both turns change by the same angle and meet edge-on at half time. Forward, the outgoing scene
// goes from 0 to 90 and the incoming one from 270 to 360; backward, they go from 0 to -90 and from
// 90 to 0. Either way the incoming scene ends facing the viewer, so the two values must be changed
// together.
FlipAngles flipAngles(bool turnsForward)
{
    return turnsForward ? FlipAngles{90, 270} : FlipAngles{-90, 90};
}

// The extra reference keeps the proxy alive for as long as its transition, whose destructor
// releases it. A failed create is passed on as null, which the owners check for before each use.
NodeGrid* retainedProxy()
{
    NodeGrid* proxy = NodeGrid::create();
    if (proxy)
        proxy->retain();
    return proxy;
}

} // namespace

// ---- TransitionRotoZoom --------------------------------------------------------

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionRotoZoom(), t, scene);
}

// The incoming scene runs the outgoing scene's sequence in reverse. Reversing also swaps the order
// of the steps, so its delay comes first and it waits out the half in which the other scene
// shrinks.
void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();

    // Must match the factor of the ScaleBy below: the reversed action undoes that factor, so a
    // start at 0.001 ends at 1. Another start value would leave the scene at the wrong size.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    auto* rotoZoom = Sequence::create(
        Spawn::create(ScaleBy::create(_duration / 2, 0.001f), RotateBy::create(_duration / 2, 360 * 2), nullptr),
        DelayTime::create(_duration / 2), nullptr);

    runTransitionAction(_outScene, rotoZoom);
    runTransitionAction(_inScene, Sequence::create(rotoZoom->reverse(), finishCall(), nullptr));
}

// ---- TransitionJumpZoom --------------------------------------------------------

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionJumpZoom(), t, scene);
}

// The duration falls into four quarters: the outgoing scene shrinks, then jumps off to the left,
// then the incoming scene jumps in from the right, then grows. With a duration of 2 each step
// takes 0.5.
void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();
    const Size s = winSize();

    _inScene->setScale(0.5f);
    // One window width to the right, which the jump by minus one width brings back to 0. The same
    // jump takes the outgoing scene from 0 to one width left of the window.
    _inScene->setPosition(s.width, 0);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // One jump object for both: the two uses never overlap in time.
    ActionInterval* jump = JumpBy::create(_duration / 4, Vec2(-s.width, 0), s.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(_duration / 4, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(_duration / 4, 0.5f);

    auto* jumpZoomOut = Sequence::create(scaleOut, jump, nullptr);
    auto* jumpZoomIn = Sequence::create(jump, scaleIn, nullptr);
    // Covers the two quarters of the outgoing scene's sequence. A shorter delay would start the
    // shared jump on the incoming scene while the outgoing one is still using it.
    ActionInterval* delay = DelayTime::create(_duration / 2);

    runTransitionAction(_outScene, jumpZoomOut);
    runTransitionAction(_inScene, Sequence::create(delay, jumpZoomIn, finishCall(), nullptr));
}

// ---- TransitionMoveInL and family ----------------------------------------------

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionMoveInL(), t, scene);
}

// Shared by all four directions: only initScenes differs between them. The outgoing scene gets no
// action and stays in place while it is covered.
void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    ActionInterval* a = action();
    runTransitionAction(_inScene, Sequence::create(easeActionWithAction(a), finishCall(), nullptr));
}

// The target is absolute, so the same action brings the scene home from whichever side initScenes
// placed it on.
ActionInterval* TransitionMoveInL::action()
{
    return MoveTo::create(_duration, Vec2(0, 0));
}

// Starts fast and slows towards the end. Only the pace changes, not the duration, so the finish
// callback still comes after the full time.
ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes()
{
    _inScene->setPosition(-winSize().width, 0);
}

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionMoveInR(), t, scene);
}

void TransitionMoveInR::initScenes()
{
    _inScene->setPosition(winSize().width, 0);
}

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionMoveInT(), t, scene);
}

void TransitionMoveInT::initScenes()
{
    _inScene->setPosition(0, winSize().height);
}

TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionMoveInB(), t, scene);
}

void TransitionMoveInB::initScenes()
{
    _inScene->setPosition(0, -winSize().height);
}

// ---- TransitionSlideInL and family ---------------------------------------------

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionSlideInL(), t, scene);
}

// Both scenes move at once, so each needs an action object of its own. The two moves have the same
// offset, duration and easing, which keeps the scenes at a constant distance; easing only one of
// them would open a gap or an overlap on the way. They end together, so one finish callback is
// enough.
void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    ActionInterval* in = action();
    ActionInterval* out = action();
    runTransitionAction(_inScene, easeActionWithAction(in));
    runTransitionAction(_outScene, Sequence::create(easeActionWithAction(out), finishCall(), nullptr));
}

// The scenes overlap by the half point of kSlideGap, and the draw order decides which one shows
// there. Across the four slides it is the right-hand or the lower scene that lies on top; here
// that is the outgoing one.
void TransitionSlideInL::sceneOrder()
{
    _isInSceneOnTop = false;
}

// The start position and the offset from action must add up to zero, so a subclass overrides the
// two as a pair. In a window 480 wide the incoming scene starts at -479.5 and moves by 479.5 to
// end at 0.
void TransitionSlideInL::initScenes()
{
    _inScene->setPosition(-(winSize().width - kSlideGap), 0);
}

// A relative move, so that one definition serves both scenes although they start in different
// places.
ActionInterval* TransitionSlideInL::action()
{
    return MoveBy::create(_duration, Vec2(winSize().width - kSlideGap, 0));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionSlideInR(), t, scene);
}

// The incoming scene is the right-hand one here, so it goes on top.
void TransitionSlideInR::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionSlideInR::initScenes()
{
    _inScene->setPosition(winSize().width - kSlideGap, 0);
}

// Leftwards, the opposite of the offset in initScenes: the incoming scene reaches 0 while the
// outgoing one leaves to the left.
ActionInterval* TransitionSlideInR::action()
{
    return MoveBy::create(_duration, Vec2(-(winSize().width - kSlideGap), 0));
}

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionSlideInB(), t, scene);
}

// The incoming scene is the lower one here, so it goes on top.
void TransitionSlideInB::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionSlideInB::initScenes()
{
    _inScene->setPosition(0, -(winSize().height - kSlideGap));
}

ActionInterval* TransitionSlideInB::action()
{
    return MoveBy::create(_duration, Vec2(0, winSize().height - kSlideGap));
}

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionSlideInT(), t, scene);
}

// The incoming scene comes from above, so the outgoing one is the lower and stays on top.
void TransitionSlideInT::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionSlideInT::initScenes()
{
    _inScene->setPosition(0, winSize().height - kSlideGap);
}

ActionInterval* TransitionSlideInT::action()
{
    return MoveBy::create(_duration, Vec2(0, -(winSize().height - kSlideGap)));
}

// ---- TransitionShrinkGrow ------------------------------------------------------

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionShrinkGrow(), t, scene);
}

// Both scales run over the whole duration at the same time, unlike the zooms that split it into
// halves or quarters.
void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();

    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // The anchors are the points the scenes scale about. In a window 480 wide the incoming scene
    // grows out of x = 320 while the outgoing one shrinks towards x = 160, so the two do not share
    // a centre.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);

    runTransitionAction(_inScene, easeActionWithAction(scaleIn));
    runTransitionAction(_outScene, Sequence::create(easeActionWithAction(scaleOut), finishCall(), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// ---- Flips ---------------------------------------------------------------------

namespace {

// The plain flips: the outgoing scene turns away for half the time, the incoming one turns in.
void runFlip(TransitionScene* t, Scene* inScene, Scene* outScene, float d, const FlipAngles& angles, float inAngleX,
             float outAngleX, CallFunc* finish)
{
    // The caller must have hidden the incoming scene already: it stays hidden through the first
    // half and Show reveals it just as its turn starts from edge-on. The orbit keeps its radius at
    // 1 and its X angle fixed; only the Z angle moves.
    auto* inA = Sequence::create(DelayTime::create(d / 2), Show::create(),
                                 OrbitCamera::create(d / 2, 1, 0, angles.inAngleZ, angles.deltaZ, inAngleX, 0), finish,
                                 nullptr);
    // Hide takes the scene away at the moment it is edge-on. The closing delay pads this sequence
    // to the full time, so both last d.
    auto* outA = Sequence::create(OrbitCamera::create(d / 2, 1, 0, 0, angles.deltaZ, outAngleX, 0), Hide::create(),
                                  DelayTime::create(d / 2), nullptr);
    t->runTransitionAction(inScene, inA);
    t->runTransitionAction(outScene, outA);
}

// The zoom flips: the same turns with the scenes scaled down to half and back.
void runZoomFlip(TransitionScene* t, Scene* inScene, Scene* outScene, float d, const FlipAngles& angles, float inAngleX,
                 float outAngleX, CallFunc* finish, bool secondShow)
{
    // Show takes no time, so inside the Spawn it reveals the scene as the turn and the growth
    // begin. Placed after the turn in the sequence, it would leave the whole turn unseen.
    auto* inTurn = Spawn::create(OrbitCamera::create(d / 2, 1, 0, angles.inAngleZ, angles.deltaZ, inAngleX, 0),
                                 ScaleTo::create(d / 2, 1), Show::create(), nullptr);
    auto* inA = secondShow ? Sequence::create(DelayTime::create(d / 2), inTurn, Show::create(), finish, nullptr)
                           : Sequence::create(DelayTime::create(d / 2), inTurn, finish, nullptr);
    auto* outA = Sequence::create(Spawn::create(OrbitCamera::create(d / 2, 1, 0, 0, angles.deltaZ, outAngleX, 0),
                                                ScaleTo::create(d / 2, 0.5f), nullptr),
                                  Hide::create(), DelayTime::create(d / 2), nullptr);
    // The outgoing scene has shrunk from 1 to 0.5 when the incoming one appears, so starting here
    // at 0.5 makes the sizes meet at half time. ScaleTo names only its end, so the start must be
    // set beforehand.
    inScene->setScale(0.5f);
    t->runTransitionAction(inScene, inA);
    t->runTransitionAction(outScene, outA);
}

} // namespace

TransitionFlipX* TransitionFlipX::create(float t, Scene* s, Orientation o)
{
    return createOriented(new (std::nothrow) TransitionFlipX(), t, s, o);
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* s)
{
    return create(t, s, Orientation::RIGHT_OVER);
}

// An X angle of 0 for both scenes gives the turn around the vertical axis. With RIGHT_OVER, the
// default, the angles are the forward ones.
void TransitionFlipX::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    runFlip(this, _inScene, _outScene, _duration, flipAngles(_orientation == Orientation::RIGHT_OVER), 0, 0,
            finishCall());
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s, Orientation o)
{
    return createOriented(new (std::nothrow) TransitionFlipY(), t, s, o);
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s)
{
    return create(t, s, Orientation::UP_OVER);
}

// UP_OVER has the value 0, the same as LEFT_OVER, so here it is 0 that turns forward, while in the
// X and angular flips it is 1. The X angle of 90 tips the axis over to the horizontal.
void TransitionFlipY::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    runFlip(this, _inScene, _outScene, _duration, flipAngles(_orientation == Orientation::UP_OVER), 90, 90,
            finishCall());
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s, Orientation o)
{
    return createOriented(new (std::nothrow) TransitionFlipAngular(), t, s, o);
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s)
{
    return create(t, s, Orientation::RIGHT_OVER);
}

// The X angles have opposite signs for the incoming and the outgoing scene, which tilts the turn
// onto a diagonal.
void TransitionFlipAngular::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    runFlip(this, _inScene, _outScene, _duration, flipAngles(_orientation == Orientation::RIGHT_OVER), -45, 45,
            finishCall());
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s, Orientation o)
{
    return createOriented(new (std::nothrow) TransitionZoomFlipX(), t, s, o);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s)
{
    return create(t, s, Orientation::RIGHT_OVER);
}

// The angles of TransitionFlipX, with the scaling added by runZoomFlip.
void TransitionZoomFlipX::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    runZoomFlip(this, _inScene, _outScene, _duration, flipAngles(_orientation == Orientation::RIGHT_OVER), 0, 0,
                finishCall(), false);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s, Orientation o)
{
    return createOriented(new (std::nothrow) TransitionZoomFlipY(), t, s, o);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s)
{
    return create(t, s, Orientation::UP_OVER);
}

// The angles of TransitionFlipY, including its test against UP_OVER.
void TransitionZoomFlipY::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    runZoomFlip(this, _inScene, _outScene, _duration, flipAngles(_orientation == Orientation::UP_OVER), 90, 90,
                finishCall(), false);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s, Orientation o)
{
    return createOriented(new (std::nothrow) TransitionZoomFlipAngular(), t, s, o);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s)
{
    return create(t, s, Orientation::RIGHT_OVER);
}

void TransitionZoomFlipAngular::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    runZoomFlip(this, _inScene, _outScene, _duration, flipAngles(_orientation == Orientation::RIGHT_OVER), -45, 45,
                finishCall(), true);
}

// ---- TransitionFade ------------------------------------------------------------

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return ktCreate(new (std::nothrow) TransitionFade(),
                    [&](TransitionFade* t) { return t->initWithDuration(duration, scene, color); });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B::BLACK);
}

// The colour is stored with alpha 0, so the layer made from it starts out invisible and FadeIn
// raises it to opaque. When the base refuses the scene the colour is left as it was and create
// fails.
bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(t, scene))
        return false;
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

// The incoming scene stays hidden until the layer covers everything at half time. Then
// hideOutShowIn swaps the two behind it, so the change itself is not seen. With a duration of 1
// the swap comes at 0.5.
void TransitionFade::onEnter()
{
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    // The finish callback would sit on the layer's own sequence, so without a layer the transition
    // would never end.
    if (!layer) {
        finish();
        return;
    }
    addChild(layer, 2, kSceneFade);
    // These actions run on the layer and not through runTransitionAction. The callbacks hold a
    // bare pointer to the transition, so onExit must remove the layer with cleanup to stop them.
    layer->runAction(Sequence::create(FadeIn::create(_duration / 2), CallFunc::create([this]() { hideOutShowIn(); }),
                                      FadeOut::create(_duration / 2), finishCall(), nullptr));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    // Cut short, the fade's actions are still on its layer: they go with it.
    removeChildByTag(kSceneFade, true);
}

// ---- TransitionCrossFade -------------------------------------------------------

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionCrossFade(), t, scene);
}

// Left empty on purpose of the effect: the base draw would paint the two live scenes as well, and
// they would show along with their pictures.
void TransitionCrossFade::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    (void)renderer;
    (void)transform;
    (void)flags;
}

// Each scene is rendered once into a texture of the window's size, and only the two textures are
// animated. Changes in the scenes after that do not show until the handover.
void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();

    const Size size = winSize();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);

    // Without the pictures nothing could end the transition: hand over at once instead.
    RenderTexture* inTexture = RenderTexture::create(w, h, Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!layer || !inTexture || !inTexture->getSprite()) {
        finish();
        return;
    }
    inTexture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    inTexture->setPosition(size.width / 2, size.height / 2);
    inTexture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // What is visited between begin and end lands in the texture instead of on the screen, so the
    // two calls must stay paired around the visit.
    inTexture->begin();
    _inScene->visit();
    inTexture->end();

    RenderTexture* outTexture = RenderTexture::create(w, h, Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!outTexture || !outTexture->getSprite()) {
        finish();
        return;
    }
    outTexture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    outTexture->setPosition(size.width / 2, size.height / 2);
    outTexture->setAnchorPoint(Vec2(0.5f, 0.5f));
    outTexture->begin();
    _outScene->visit();
    outTexture->end();

    // The incoming picture is added to what lies beneath, here a fully transparent layer, and the
    // outgoing one is then mixed over it by its alpha. For opaque scenes, at an outgoing opacity
    // of 51, or 0.2, the result is 0.2 of the outgoing plus 0.8 of the incoming picture.
    inTexture->getSprite()->setBlendFunc(BlendFunc{kGlOne, kGlOne});
    outTexture->getSprite()->setBlendFunc(BlendFunc{kGlSrcAlpha, kGlOneMinusSrcAlpha});

    // The incoming picture goes in first so that the outgoing one draws over it. The other way
    // round, fading the outgoing picture would not uncover the incoming one.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Only the outgoing picture changes, over the full duration. The live scenes are swapped
    // before finish is called, when the outgoing picture has reached zero.
    outTexture->getSprite()->runAction(Sequence::create(
        FadeTo::create(_duration, 0), CallFunc::create([this]() { hideOutShowIn(); }), finishCall(), nullptr));

    addChild(layer, 2, kSceneFade);
}

void TransitionCrossFade::onExit()
{
    // Cut short, the fade's actions are still on its pictures: they go with them.
    removeChildByTag(kSceneFade, true);
    TransitionScene::onExit();
}

// ---- TransitionTurnOffTiles ----------------------------------------------------

TransitionTurnOffTiles::TransitionTurnOffTiles() : _outSceneProxy(retainedProxy()) {}

TransitionTurnOffTiles::~TransitionTurnOffTiles()
{
    if (_outSceneProxy)
        _outSceneProxy->release();
}

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionTurnOffTiles(), t, scene);
}

// The incoming scene lies underneath, since it is uncovered by the tiles that vanish above it.
void TransitionTurnOffTiles::sceneOrder()
{
    _isInSceneOnTop = false;
}

// The proxy draws the outgoing scene through a grid, and the tile action runs on the proxy and not
// on the scene. It is not added as a child, so its enter, exit and visit calls must be made by
// hand in this class.
void TransitionTurnOffTiles::onEnter()
{
    TransitionScene::onEnter();
    if (!_outSceneProxy) {
        finish();
        return;
    }
    _outSceneProxy->setTarget(_outScene);
    _outSceneProxy->onEnter();

    // The finish callback may come before StopGrid because finish puts off the handover to the
    // next scheduler update, so the last step still runs on a live proxy.
    TurnOffTiles* toff = TurnOffTiles::create(_duration, tilesGrid());
    runTransitionAction(_outSceneProxy,
                        Sequence::create(easeActionWithAction(toff), finishCall(), StopGrid::create(), nullptr));
}

// The target is dropped before the base's exit, so the proxy no longer points at the outgoing
// scene while the base lets go of it. The proxy's onExit answers the onEnter made by hand.
void TransitionTurnOffTiles::onExit()
{
    if (_outSceneProxy) {
        _outSceneProxy->setTarget(nullptr);
        _outSceneProxy->onExit();
    }
    TransitionScene::onExit();
}

// Calls Scene::draw and not the direct base's, which would also paint the outgoing scene whole and
// hide the missing tiles. The proxy comes after the incoming scene because it must cover it.
void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    _inScene->visit(renderer, transform, flags);
    if (_outSceneProxy)
        _outSceneProxy->visit(renderer, transform, flags);
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action)
{
    return action;
}

// ---- TransitionSplitCols, TransitionSplitRows ----------------------------------

TransitionSplitCols::TransitionSplitCols() : _gridProxy(retainedProxy()) {}

TransitionSplitCols::~TransitionSplitCols()
{
    if (_gridProxy)
        _gridProxy->release();
}

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionSplitCols(), t, scene);
}

// One split action serves both halves: forwards it opens the outgoing scene, reversed it closes
// over the incoming one. The easing wraps the complete sequence, so the pace runs through the swap
// without a break in the middle.
void TransitionSplitCols::onEnter()
{
    TransitionScene::onEnter();
    if (!_gridProxy) {
        finish();
        return;
    }
    _gridProxy->setTarget(_outScene);
    _gridProxy->onEnter();

    ActionInterval* split = action();
    auto* seq =
        Sequence::create(split, CallFunc::create([this]() { switchTargetToInscene(); }), split->reverse(), nullptr);
    runTransitionAction(_gridProxy,
                        Sequence::create(easeActionWithAction(seq), finishCall(), StopGrid::create(), nullptr));
}

// Called at half time, when the columns have slid apart. The proxy and its grid stay in place and
// only the scene drawn through them changes, so the reversed split can carry on from there.
void TransitionSplitCols::switchTargetToInscene()
{
    _gridProxy->setTarget(_inScene);
}

void TransitionSplitCols::onExit()
{
    if (_gridProxy) {
        _gridProxy->setTarget(nullptr);
        _gridProxy->onExit();
    }
    TransitionScene::onExit();
}

// Only the proxy's current target is drawn, so the incoming scene does not appear until the swap.
// That differs from the tile effects, which draw it underneath from the start.
void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    if (_gridProxy)
        _gridProxy->visit(renderer, transform, flags);
}

// Half the duration, because the sequence plays the split twice: with a duration of 2, one second
// to open and one to close.
ActionInterval* TransitionSplitCols::action()
{
    return SplitCols::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, 3.0f);
}

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionSplitRows(), t, scene);
}

// The only step that differs from the columns; the proxy, the swap and the easing are inherited.
ActionInterval* TransitionSplitRows::action()
{
    return SplitRows::create(_duration / 2.0f, 3);
}

// ---- TransitionFadeTR and family -----------------------------------------------

TransitionFadeTR::TransitionFadeTR() : _outSceneProxy(retainedProxy()) {}

TransitionFadeTR::~TransitionFadeTR()
{
    if (_outSceneProxy)
        _outSceneProxy->release();
}

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionFadeTR(), t, scene);
}

void TransitionFadeTR::sceneOrder()
{
    _isInSceneOnTop = false;
}

// Runs the proxy as TransitionTurnOffTiles does, but takes its action from the virtual
// actionWithSize, so the other directions replace only that method.
void TransitionFadeTR::onEnter()
{
    TransitionScene::onEnter();
    if (!_outSceneProxy) {
        finish();
        return;
    }
    _outSceneProxy->setTarget(_outScene);
    _outSceneProxy->onEnter();

    ActionInterval* action = actionWithSize(tilesGrid());
    runTransitionAction(_outSceneProxy,
                        Sequence::create(easeActionWithAction(action), finishCall(), StopGrid::create(), nullptr));
}

// Same order as in the other proxy effects: the target goes first, then the proxy's exit, then the
// base's.
void TransitionFadeTR::onExit()
{
    if (_outSceneProxy) {
        _outSceneProxy->setTarget(nullptr);
        _outSceneProxy->onExit();
    }
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    _inScene->visit(renderer, transform, flags);
    if (_outSceneProxy)
        _outSceneProxy->visit(renderer, transform, flags);
}

// An override must return an action that lasts the whole duration, since the finish callback
// follows directly after it.
ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action)
{
    return action;
}

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionFadeBL(), t, scene);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(_duration, size);
}

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionFadeUp(), t, scene);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(_duration, size);
}

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionFadeDown(), t, scene);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

} // namespace kite
