#include "editor/timeline/EventFrame.h"

#include "2d/Node.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/Timeline.h"

namespace studio::timeline {

EventFrame* EventFrame::create()
{
    auto* frame = new EventFrame();
    frame->autorelease();
    return frame;
}

EventFrame::EventFrame()
{
    _enterWhenPassed = true;
}

void EventFrame::setNode(kite::Node* node)
{
    Frame::setNode(node);
    _action = _timeline ? _timeline->getActionTimeline() : nullptr;
}

void EventFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    // Silent outside the range being played and ahead of the playhead.
    if (!_action)
        return;
    const int index = static_cast<int>(_frameIndex);
    if (_action->getStartFrame() <= index && index <= _action->getEndFrame() && index <= currentFrameIndex)
        emitEvent();
}

Frame* EventFrame::clone()
{
    EventFrame* frame = EventFrame::create();
    frame->setEvent(_event);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
