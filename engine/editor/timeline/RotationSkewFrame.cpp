/*
 * Sets the node's X and Y rotation skew on entry, then tweens both by the same progress.
 */
#include "editor/timeline/RotationSkewFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

RotationSkewFrame* RotationSkewFrame::create()
{
    auto* frame = new RotationSkewFrame();
    frame->autorelease();
    return frame;
}

void RotationSkewFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    // Cast to SkewFrame, as its two getters are all that the differences need.
    auto* next = dynamic_cast<SkewFrame*>(nextFrame);
    if (_tween && next) {
        _betweenSkewX = next->getSkewX() - _skewX;
        _betweenSkewY = next->getSkewY() - _skewY;
    }
}

void RotationSkewFrame::onApply(float percent)
{
    // One differing axis is enough to write both: from 0 and 30 towards 40 and 30, half way sets
    // 20 and 30.
    if (_node && (_betweenSkewX != 0 || _betweenSkewY != 0)) {
        _node->setRotationSkewX(_skewX + _betweenSkewX * percent);
        _node->setRotationSkewY(_skewY + _betweenSkewY * percent);
    }
}

Frame* RotationSkewFrame::clone()
{
    RotationSkewFrame* frame = RotationSkewFrame::create();
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
