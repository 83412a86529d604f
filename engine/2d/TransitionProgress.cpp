/*
 * Draws one scene into a texture once, then animates how much of that picture is shown. The entry
 * sequence is shared: a subclass picks the scene and the percentages in setupTransition, and
 * supplies a configured timer node in progressTimerNodeWithRenderTexture. The outgoing scene is
 * pictured and wiped away by default, while the in-out variant pictures the incoming scene and
 * lets it grow. When the progress ends, or when a picture or node cannot be made, finish() hands
 * over to the incoming scene.
 */
#include "2d/TransitionProgress.h"

#include <new>

#include "2d/ActionComposite.h"
#include "2d/ActionInstant.h"
#include "2d/ActionProgressTimer.h"
#include "2d/ProgressTimer.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// Links onEnter, which adds the picture node under this tag, with onExit, which removes it.
constexpr int kSceneRadial = 0xC001;
constexpr uint32_t kDepth24Stencil8 = 0x88F0;

// The caller constructs the object, because the protected constructors are out of reach of this
// helper.
template <typename T> T* createTransition(T* made, float t, Scene* scene)
{
    return ktCreate(made, [&](T* tr) { return tr->initWithDuration(t, scene); });
}

// A timer over the picture, flipped upright, centred on the window.
ProgressTimer* pictureTimer(RenderTexture* texture, ProgressTimer::Type type, float percentage)
{
    // The caller must have checked that the texture has a sprite, as onEnter does. A null result
    // travels back to onEnter, which then finishes at once.
    ProgressTimer* node = ProgressTimer::create(texture->getSprite());
    if (!node)
        return nullptr;
    const Size size = Director::getInstance()->getWinSize();
    node->getSprite()->setFlippedY(true);
    node->setType(type);
    node->setPercentage(percentage);
    node->setPosition(size.width / 2, size.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

} // namespace

TransitionProgress* TransitionProgress::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgress(), t, scene);
}

void TransitionProgress::sceneOrder()
{
    _isInSceneOnTop = false;
}

void TransitionProgress::setupTransition()
{
    // The full picture shrinks to nothing. Variants that only differ in the shape of the wipe
    // inherit these values.
    _sceneToBeModified = _outScene;
    _from = 100;
    _to = 0;
}

Node* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    (void)texture;
    // With no node, onEnter finishes straight away, so this class used by itself changes scenes
    // without a wipe.
    return nullptr;
}

void TransitionProgress::onEnter()
{
    // The base makes the incoming scene enter, which has to happen before that scene may be
    // pictured below.
    TransitionScene::onEnter();
    setupTransition();

    const Size size = Director::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                   Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    // Without a picture, or a node to show it, nothing could end the transition: hand over at once.
    if (!texture || !texture->getSprite()) {
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(size.width / 2, size.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));

    // Clears to opaque black, so parts the scene leaves unpainted are black in the picture rather
    // than see-through.
    texture->beginWithClear(0, 0, 0, 1);
    _sceneToBeModified->visit();
    texture->end();

    // Only after the picture is taken, since a hidden scene would not be drawn into it. From here
    // the picture stands in for the outgoing scene, and wiping it uncovers the live incoming one.
    // When the incoming scene is pictured, both live scenes are left as they are.
    if (_sceneToBeModified == _outScene)
        hideOutShowIn();

    Node* node = progressTimerNodeWithRenderTexture(texture);
    if (!node) {
        finish();
        return;
    }
    // Runs on a child of this transition, so it needs no runTransitionAction: removing the child
    // in onExit ends it.
    node->runAction(Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishCall(), nullptr));
    // The positive order puts the picture above the live scenes, which this node draws itself.
    addChild(node, 2, kSceneRadial);
}

void TransitionProgress::onExit()
{
    // Removal with cleanup also stops the node's sequence, so a transition cut short does not call
    // finish() later.
    removeChildByTag(kSceneRadial, true);
    TransitionScene::onExit();
}

TransitionProgressRadialCCW* TransitionProgressRadialCCW::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgressRadialCCW(), t, scene);
}

Node* TransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = pictureTimer(texture, ProgressTimer::Type::RADIAL, 100);
    if (node)
        node->setReverseDirection(false);
    return node;
}

TransitionProgressRadialCW* TransitionProgressRadialCW::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgressRadialCW(), t, scene);
}

// The percentage falls from 100 to 0, so the picture vanishes against the direction in which the
// timer fills. Reversing the fill therefore makes it disappear clockwise, and the
// counter-clockwise variant leaves it unreversed.
Node* TransitionProgressRadialCW::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = pictureTimer(texture, ProgressTimer::Type::RADIAL, 100);
    if (node)
        node->setReverseDirection(true);
    return node;
}

TransitionProgressHorizontal* TransitionProgressHorizontal::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgressHorizontal(), t, scene);
}

Node* TransitionProgressHorizontal::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = pictureTimer(texture, ProgressTimer::Type::BAR, 100);
    if (node) {
        // The bar is anchored at the right edge and changes in width only: at 25 percent the right
        // quarter of the picture is left, at full height.
        node->setMidpoint(Vec2(1, 0));
        node->setBarChangeRate(Vec2(1, 0));
    }
    return node;
}

TransitionProgressVertical* TransitionProgressVertical::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgressVertical(), t, scene);
}

Node* TransitionProgressVertical::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = pictureTimer(texture, ProgressTimer::Type::BAR, 100);
    if (node) {
        // Anchored at the bottom edge and changing in height only, so the top of the picture goes
        // first.
        node->setMidpoint(Vec2(0, 0));
        node->setBarChangeRate(Vec2(0, 1));
    }
    return node;
}

TransitionProgressInOut* TransitionProgressInOut::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgressInOut(), t, scene);
}

void TransitionProgressInOut::sceneOrder()
{
    // The live outgoing scene has to cover the incoming one, which would otherwise be seen before
    // its picture has grown.
    _isInSceneOnTop = false;
}

void TransitionProgressInOut::setupTransition()
{
    // Choosing the incoming scene also makes onEnter skip hideOutShowIn, so the outgoing scene
    // stays visible around the growing picture.
    _sceneToBeModified = _inScene;
    _from = 0;
    _to = 100;
}

Node* TransitionProgressInOut::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // Starts at 0 to match _from, so the picture does not flash up in full before the first step.
    ProgressTimer* node = pictureTimer(texture, ProgressTimer::Type::BAR, 0);
    if (node) {
        node->setMidpoint(Vec2(0.5f, 0.5f));
        node->setBarChangeRate(Vec2(1, 1));
    }
    return node;
}

TransitionProgressOutIn* TransitionProgressOutIn::create(float t, Scene* scene)
{
    return createTransition(new (std::nothrow) TransitionProgressOutIn(), t, scene);
}

Node* TransitionProgressOutIn::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = pictureTimer(texture, ProgressTimer::Type::BAR, 100);
    if (node) {
        // The same centred shape as the in-out variant; it shrinks instead of growing because the
        // inherited percentages run from 100 to 0.
        node->setMidpoint(Vec2(0.5f, 0.5f));
        node->setBarChangeRate(Vec2(1, 1));
    }
    return node;
}

} // namespace kite
