/*
 * Sets the node's local z-order when its key frame is entered, and does nothing while the frame
 * has no node.
 */
#include "editor/timeline/ZOrderFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

ZOrderFrame* ZOrderFrame::create()
{
    auto* frame = new ZOrderFrame();
    frame->autorelease();
    return frame;
}

void ZOrderFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    (void)currentFrameIndex;
    if (_node)
        _node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone()
{
    // Autoreleased like any frame from create, so the caller must retain it to keep it.
    ZOrderFrame* frame = ZOrderFrame::create();
    frame->setZOrder(_zOrder);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
