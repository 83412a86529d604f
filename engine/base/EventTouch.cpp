/*
 * Builds a touch event with space reserved for MAX_TOUCHES touches.
 */
#include "base/EventTouch.h"

namespace kite {

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    _touches.reserve(MAX_TOUCHES);
}

} // namespace kite
