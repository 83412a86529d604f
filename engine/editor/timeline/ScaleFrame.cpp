/*
 * Puts a key frame's scale on the node and moves it linearly towards the next key frame's. onEnter
 * must run before onApply, since it computes the deltas that onApply multiplies by percent.
 */
#include "editor/timeline/ScaleFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

ScaleFrame* ScaleFrame::create()
{
    auto* frame = new ScaleFrame();
    frame->autorelease();
    return frame;
}

void ScaleFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    // At the last key frame Timeline passes the frame itself as next, so with tweening on both
    // deltas come out as 0.
    auto* next = dynamic_cast<ScaleFrame*>(nextFrame);
    if (_tween && next) {
        _betweenScaleX = next->_scaleX - _scaleX;
        _betweenScaleY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::onApply(float percent)
{
    // From scale 1 to 3 the delta is 2, so percent 0.25 gives 1.5. With both deltas 0 the scale
    // set by onEnter stands.
    if (_node && (_betweenScaleX != 0 || _betweenScaleY != 0)) {
        _node->setScaleX(_scaleX + _betweenScaleX * percent);
        _node->setScaleY(_scaleY + _betweenScaleY * percent);
    }
}

Frame* ScaleFrame::clone()
{
    // The deltas are not copied, because onEnter works them out again from the clone's own
    // neighbour.
    ScaleFrame* frame = ScaleFrame::create();
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
