#pragma once

namespace kite::detail {

// The create convention of the action families: init runs on the fresh object; on success the
// object comes back autoreleased, otherwise it is released and the result is null.
template <typename T, typename Init> T* initAutoreleased(T* action, Init init)
{
    if (!action)
        return nullptr;
    if (!init(action)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

} // namespace kite::detail
