/*
 * Plays a page turn by drawing both scenes through two grid nodes instead of visiting them
 * directly. Going forwards, the outgoing scene's proxy bends away above the incoming scene; going
 * backwards, the incoming scene's proxy runs the same turn in reverse above the outgoing one. The
 * proxies are not children of the transition, so it retains, enters, draws and exits them itself.
 */
#include "2d/TransitionPageTurn.h"

#include <new>

#include "2d/ActionComposite.h"
#include "2d/ActionGrid.h"
#include "2d/ActionInstant.h"
#include "2d/ActionPageTurn3D.h"
#include "2d/NodeGrid.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// The reference taken here is given back in the destructor. Null if no node could be made, which
// is why the proxies are checked before use.
NodeGrid* retainedProxy()
{
    NodeGrid* proxy = NodeGrid::create();
    if (proxy)
        proxy->retain();
    return proxy;
}

} // namespace

TransitionPageTurn::TransitionPageTurn() : _inSceneProxy(retainedProxy()), _outSceneProxy(retainedProxy()) {}

TransitionPageTurn::~TransitionPageTurn()
{
    if (_inSceneProxy)
        _inSceneProxy->release();
    if (_outSceneProxy)
        _outSceneProxy->release();
}

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards)
{
    return ktCreate(new (std::nothrow) TransitionPageTurn(),
                    [&](TransitionPageTurn* tr) { return tr->initWithDuration(t, scene, backwards); });
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    // Before the base: it asks for the draw order, which depends on the direction.
    _back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

// The scene whose page moves must be drawn last: the incoming one when turning backwards,
// otherwise the outgoing one.
void TransitionPageTurn::sceneOrder()
{
    _isInSceneOnTop = _back;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector)
{
    PageTurn3D* turn = PageTurn3D::create(_duration, vector);
    if (_back && turn)
        return ReverseTime::create(turn);
    return turn;
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Deliberately skips TransitionScene::draw, which would visit the scenes themselves and draw
    // them flat as well.
    Scene::draw(renderer, transform, flags);
    NodeGrid* first = _isInSceneOnTop ? _outSceneProxy : _inSceneProxy;
    NodeGrid* second = _isInSceneOnTop ? _inSceneProxy : _outSceneProxy;
    if (first)
        first->visit(renderer, transform, flags);
    if (second)
        second->visit(renderer, transform, flags);
}

void TransitionPageTurn::onEnter()
{
    TransitionScene::onEnter();
    // With a proxy missing there is no turn to play, so the scenes are handed over at once.
    if (!_inSceneProxy || !_outSceneProxy) {
        finish();
        return;
    }
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    const Size s = Director::getInstance()->getWinSize();
    // The longer side gets more cells: a 1024 by 768 window is cut into cells of 64 by 64. A
    // square window takes the 12 by 16 grid.
    const Size grid = s.width > s.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* action = actionWithSize(grid);

    if (!_back) {
        // The hand-over is called only after the turn has run its course.
        runTransitionAction(_outSceneProxy, Sequence::create(action, finishCall(), StopGrid::create(), nullptr));
    } else {
        // Hidden until the turn's first step shows it.
        _inSceneProxy->setVisible(false);
        runTransitionAction(_inSceneProxy,
                            Sequence::create(Show::create(), action, finishCall(), StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit()
{
    if (_outSceneProxy) {
        // Lets go of the scene before the proxy leaves, so that it does not point at a scene past
        // the transition's end.
        _outSceneProxy->setTarget(nullptr);
        _outSceneProxy->onExit();
    }
    if (_inSceneProxy) {
        _inSceneProxy->setTarget(nullptr);
        _inSceneProxy->onExit();
    }
    // The base stops the actions started on the proxies through runTransitionAction, so a turn cut
    // short does not reach its finish call.
    TransitionScene::onExit();
}

} // namespace kite
