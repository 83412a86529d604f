/*
 * Implements the two touch listeners, one taking touches singly and one taking them as a batch.
 * Neither gives the base a wrapper, so _onEvent stays empty and checkAvailable looks at the public
 * callbacks, which are assigned after create.
 */
#include <new>

#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"

namespace kite {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__kt_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__kt_touch_all_at_once";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return ktCreate(new (std::nothrow) EventListenerTouchOneByOne(),
                    [&](EventListenerTouchOneByOne* listener) { return listener->init(); });
}

bool EventListenerTouchOneByOne::init()
{
    // The dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    // Only the began callback counts: it is what claims a touch, so without it the other three
    // would have no touches to receive.
    return onTouchBegan != nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    auto* copy = create();
    if (!copy)
        return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The claims are copied as bare pointers, so the copy starts with the same touches claimed as
    // this listener.
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    return ktCreate(new (std::nothrow) EventListenerTouchAllAtOnce(),
                    [&](EventListenerTouchAllAtOnce* listener) { return listener->init(); });
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // Any one of the four callbacks is enough, since this listener has no claiming step.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    auto* copy = create();
    if (!copy)
        return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

} // namespace kite
