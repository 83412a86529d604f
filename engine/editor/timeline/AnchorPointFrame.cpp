/*
 * Sets the anchor point in one step on entry; without an onApply of its own the frame tweens
 * nothing.
 */
#include "editor/timeline/AnchorPointFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

AnchorPointFrame* AnchorPointFrame::create()
{
    auto* frame = new AnchorPointFrame();
    frame->autorelease();
    return frame;
}

void AnchorPointFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    (void)currentFrameIndex;
    if (_node)
        _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone()
{
    AnchorPointFrame* frame = AnchorPointFrame::create();
    frame->setAnchorPoint(_anchorPoint);
    // Index, tween and easing settings only: the clone has no node or track yet.
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
