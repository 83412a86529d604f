/*
 * Actions that do their whole work in one update: showing, hiding or removing a node, flipping a
 * sprite, placing a node or calling back. Their update methods act on _target, so the action has
 * to be started on a node first. The create methods build the object and store its settings
 * through an init method where there are any, and clone and reverse make new actions from those
 * settings. Callbacks come in two forms, a method on a retained object or a std::function, and
 * execute chooses between them.
 */
#include "2d/ActionInstant.h"

#include <new>

#include "2d/Node.h"
#include "2d/Sprite.h"

namespace kite {

// ---- Show / Hide / ToggleVisibility -------------------------------------------

Show* Show::create()
{
    return ktCreate(new (std::nothrow) Show());
}

void Show::update(float time)
{
    (void)time;
    _target->setVisible(true);
}

// The opposite is fixed as Hide, whatever the node's visibility was before this action ran.
ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Show* Show::clone() const
{
    return Show::create();
}

Hide* Hide::create()
{
    return ktCreate(new (std::nothrow) Hide());
}

void Hide::update(float time)
{
    (void)time;
    _target->setVisible(false);
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

Hide* Hide::clone() const
{
    return Hide::create();
}

ToggleVisibility* ToggleVisibility::create()
{
    return ktCreate(new (std::nothrow) ToggleVisibility());
}

void ToggleVisibility::update(float time)
{
    (void)time;
    _target->setVisible(!_target->isVisible());
}

// A second toggle undoes the first, so the reverse is simply another toggle.
ToggleVisibility* ToggleVisibility::reverse() const
{
    return ToggleVisibility::create();
}

ToggleVisibility* ToggleVisibility::clone() const
{
    return ToggleVisibility::create();
}

// ---- RemoveSelf -----------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    return ktCreate(new (std::nothrow) RemoveSelf(), [&](RemoveSelf* action) { action->init(isNeedCleanUp); });
}

bool RemoveSelf::init(bool isNeedCleanUp)
{
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

void RemoveSelf::update(float time)
{
    (void)time;
    _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

// Removal is not undone: the reverse removes the node too, with the same cleanup choice.
RemoveSelf* RemoveSelf::reverse() const
{
    return RemoveSelf::create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const
{
    return RemoveSelf::create(_isNeedCleanUp);
}

// ---- FlipX / FlipY -------------------------------------------------------------

FlipX* FlipX::create(bool x)
{
    return ktCreate(new (std::nothrow) FlipX(), [&](FlipX* action) { action->initWithFlipX(x); });
}

bool FlipX::initWithFlipX(bool x)
{
    _flipX = x;
    return true;
}

void FlipX::update(float time)
{
    (void)time;
    // Anything but a sprite has nothing to flip.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedX(_flipX);
}

// The flag is a state to set, not a toggle, so the reverse sets the opposite state; it does not
// bring back what the sprite had before.
FlipX* FlipX::reverse() const
{
    return FlipX::create(!_flipX);
}

FlipX* FlipX::clone() const
{
    return FlipX::create(_flipX);
}

FlipY* FlipY::create(bool y)
{
    return ktCreate(new (std::nothrow) FlipY(), [&](FlipY* action) { action->initWithFlipY(y); });
}

bool FlipY::initWithFlipY(bool y)
{
    _flipY = y;
    return true;
}

void FlipY::update(float time)
{
    (void)time;
    // As in FlipX, a target that is no sprite is left alone.
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const
{
    return FlipY::create(!_flipY);
}

FlipY* FlipY::clone() const
{
    return FlipY::create(_flipY);
}

// ---- Place ----------------------------------------------------------------------

Place* Place::create(const Vec2& pos)
{
    return ktCreate(new (std::nothrow) Place(), [&](Place* action) { action->initWithPosition(pos); });
}

bool Place::initWithPosition(const Vec2& pos)
{
    _position = pos;
    return true;
}

void Place::update(float time)
{
    (void)time;
    _target->setPosition(_position);
}

// The earlier position is not recorded, so the reverse places the node at the same point again.
Place* Place::reverse() const
{
    return clone();
}

Place* Place::clone() const
{
    return Place::create(_position);
}

// ---- CallFunc / CallFuncN --------------------------------------------------------

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    return ktCreate(new (std::nothrow) CallFunc(), [&](CallFunc* action) { action->initWithFunction(func); });
}

bool CallFunc::initWithFunction(const std::function<void()>& func)
{
    _function = func;
    return true;
}

// Gives up the hold that setTargetCallback took on the receiver.
CallFunc::~CallFunc()
{
    if (_selectorTarget)
        _selectorTarget->release();
}

// The receiver is retained so that it is still there when the action runs, perhaps long after it
// was set. Assigning _selectorTarget directly would leave the destructor's release without a
// matching retain.
void CallFunc::setTargetCallback(Ref* sel)
{
    ktRetainAssign(_selectorTarget, sel);
}

// The method on the receiver comes first and needs both parts; the std::function is called only
// without them. With neither form set, nothing happens.
void CallFunc::execute()
{
    if (_callFunc && _selectorTarget)
        (_selectorTarget->*_callFunc)();
    else if (_function)
        _function();
}

void CallFunc::update(float time)
{
    (void)time;
    execute();
}

CallFunc* CallFunc::reverse() const
{
    return clone();
}

// Built without create, which can only pass on a std::function, while this action may hold a
// receiver and method instead.
CallFunc* CallFunc::clone() const
{
    return ktCreate(new (std::nothrow) CallFunc(), [&](CallFunc* copy) {
        if (_selectorTarget) {
            // Goes through the setter so that the copy holds its own reference to the receiver,
            // and either action can be destroyed first.
            copy->setTargetCallback(_selectorTarget);
            copy->_callFunc = _callFunc;
        } else if (_function) {
            copy->_function = _function;
        }
    });
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    return ktCreate(new (std::nothrow) CallFuncN(), [&](CallFuncN* action) { action->initWithFunction(func); });
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func)
{
    _functionN = func;
    return true;
}

// Chooses as CallFunc::execute does, but from this class's own _callFuncN and _functionN, and
// passes the target node to the callback.
void CallFuncN::execute()
{
    if (_callFuncN && _selectorTarget) {
        // Through locals: g++ 12's -fsanitize=undefined checks this call against the wrong
        // object when the operands are read from members in the call itself.
        Ref* receiver = _selectorTarget;
        SEL_CallFuncN method = _callFuncN;
        Node* node = _target;
        (receiver->*method)(node);
    } else if (_functionN) {
        _functionN(_target);
    }
}

// The copy gets only the callback. The node is not carried over, so the copy passes on the node
// that it is itself started on.
CallFuncN* CallFuncN::clone() const
{
    return ktCreate(new (std::nothrow) CallFuncN(), [&](CallFuncN* copy) {
        if (_selectorTarget) {
            copy->setTargetCallback(_selectorTarget);
            copy->_callFuncN = _callFuncN;
        } else if (_functionN) {
            copy->_functionN = _functionN;
        }
    });
}

} // namespace kite
