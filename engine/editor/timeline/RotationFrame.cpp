/*
 * Sets the node's rotation on entry and turns it by the plain difference to the next key frame,
 * without looking for the shorter way round.
 */
#include "editor/timeline/RotationFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

RotationFrame* RotationFrame::create()
{
    auto* frame = new RotationFrame();
    frame->autorelease();
    return frame;
}

void RotationFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setRotation(_rotation);
    // From 350 to 10 the difference is -340, so half way the node stands at 180.
    if (_tween)
        if (auto* next = dynamic_cast<RotationFrame*>(nextFrame))
            _betweenRotation = next->_rotation - _rotation;
}

void RotationFrame::onApply(float percent)
{
    if (_node && _betweenRotation != 0)
        _node->setRotation(_rotation + _betweenRotation * percent);
}

Frame* RotationFrame::clone()
{
    RotationFrame* frame = RotationFrame::create();
    frame->setRotation(_rotation);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
