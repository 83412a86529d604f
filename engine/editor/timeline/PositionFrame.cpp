/*
 * Puts the node at the key frame's position on entry, then moves it in a straight line towards the
 * next one. onApply reckons from the stored position, not from where the node is, so steps do not
 * add up errors.
 */
#include "editor/timeline/PositionFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

PositionFrame* PositionFrame::create()
{
    auto* frame = new PositionFrame();
    frame->autorelease();
    return frame;
}

void PositionFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setPosition(_position);
    auto* next = dynamic_cast<PositionFrame*>(nextFrame);
    if (_tween && next) {
        _betweenX = next->_position.x - _position.x;
        _betweenY = next->_position.y - _position.y;
    }
}

void PositionFrame::onApply(float percent)
{
    // From x 10 to 50 at 0.25: 10 + 40 * 0.25 = 20.
    if (_node && (_betweenX != 0 || _betweenY != 0))
        _node->setPosition(_position.x + _betweenX * percent, _position.y + _betweenY * percent);
}

Frame* PositionFrame::clone()
{
    PositionFrame* frame = PositionFrame::create();
    frame->setPosition(_position);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
