/*
 * Shows or hides the node when its key frame is entered. The node keeps that state until another
 * key frame or other code changes it.
 */
#include "editor/timeline/VisibleFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

VisibleFrame* VisibleFrame::create()
{
    auto* frame = new VisibleFrame();
    frame->autorelease();
    return frame;
}

void VisibleFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)nextFrame;
    (void)currentFrameIndex;
    if (_node)
        _node->setVisible(_visible);
}

Frame* VisibleFrame::clone()
{
    // The clone is autoreleased, so a caller that keeps it must retain it.
    VisibleFrame* frame = VisibleFrame::create();
    frame->setVisible(_visible);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
