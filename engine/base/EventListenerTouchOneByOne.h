#pragma once

#include <vector>

#include "base/EventListener.h"

namespace kite {

class Touch;

// Sees only the touches its began callback claimed; may hide them from later listeners.
class EventListenerTouchOneByOne : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Maintained by the dispatcher's touch pass.
    std::vector<Touch*> _claimedTouches;

protected:
    EventListenerTouchOneByOne() = default;
    bool init();

    bool _needSwallow = false;
};

} // namespace kite
