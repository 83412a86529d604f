/*
 * Reports an event through the owning timeline on entry and changes nothing on the node. The track
 * must belong to a timeline before setNode is called, since the frame stays silent if it was bound
 * without one.
 */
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
    _bound = _timeline && _timeline->getActionTimeline();
}

void EventFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    // Silent outside the range being played and ahead of the playhead.
    ActionTimeline* action = _bound && _timeline ? _timeline->getActionTimeline() : nullptr;
    if (!action)
        return;
    const int index = static_cast<int>(_frameIndex);
    // In a range of 10 to 40, a frame at 20 fires with the playhead at 25, but not at 15.
    if (action->getStartFrame() <= index && index <= action->getEndFrame() && index <= currentFrameIndex)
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
