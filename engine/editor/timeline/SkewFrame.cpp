/*
 * Puts a key frame's skew on the node and moves it linearly towards the next key frame's. Entering
 * sets the exact values and the deltas; each later apply computes from the start values, so
 * rounding does not build up.
 */
#include "editor/timeline/SkewFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

SkewFrame* SkewFrame::create()
{
    auto* frame = new SkewFrame();
    frame->autorelease();
    return frame;
}

void SkewFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setSkewX(_skewX);
    _node->setSkewY(_skewY);
    // A next frame of another type gives null here, and then no new deltas are computed.
    auto* next = dynamic_cast<SkewFrame*>(nextFrame);
    if (_tween && next) {
        _betweenSkewX = next->_skewX - _skewX;
        _betweenSkewY = next->_skewY - _skewY;
    }
}

void SkewFrame::onApply(float percent)
{
    // From skew 10 to 30 the delta is 20, so percent 0.5 gives 20. One non-zero axis is enough to
    // write both.
    if (_node && (_betweenSkewX != 0 || _betweenSkewY != 0)) {
        _node->setSkewX(_skewX + _betweenSkewX * percent);
        _node->setSkewY(_skewY + _betweenSkewY * percent);
    }
}

Frame* SkewFrame::clone()
{
    SkewFrame* frame = SkewFrame::create();
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
