/*
 * Sets the key frame's opacity on entry, then moves it by a share of the stored difference to the
 * next key frame. onEnter must run before onApply, which reads that difference.
 */
#include "editor/timeline/AlphaFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

AlphaFrame* AlphaFrame::create()
{
    auto* frame = new AlphaFrame();
    frame->autorelease();
    return frame;
}

void AlphaFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setOpacity(_alpha);
    if (_tween)
        if (auto* next = dynamic_cast<AlphaFrame*>(nextFrame))
            _betweenAlpha = next->_alpha - _alpha;
}

void AlphaFrame::onApply(float percent)
{
    // From 200 towards 100 at 0.25: 200 - 100 * 0.25 = 175.
    if (_node)
        _node->setOpacity(static_cast<uint8_t>(truncateToInt(_alpha + _betweenAlpha * percent)));
}

Frame* AlphaFrame::clone()
{
    AlphaFrame* frame = AlphaFrame::create();
    frame->setAlpha(_alpha);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
