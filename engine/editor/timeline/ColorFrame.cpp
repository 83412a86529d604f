/*
 * Sets the key frame's colour on entry, then moves each channel by the same share of its own
 * difference to the next key frame. onEnter has to come first, as it stores the differences that
 * onApply reads.
 */
#include "editor/timeline/ColorFrame.h"

#include "2d/Node.h"

namespace studio::timeline {

ColorFrame* ColorFrame::create()
{
    auto* frame = new ColorFrame();
    frame->autorelease();
    return frame;
}

void ColorFrame::onEnter(Frame* nextFrame, int currentFrameIndex)
{
    (void)currentFrameIndex;
    if (!_node)
        return;
    _node->setColor(_color);
    auto* nextColor = dynamic_cast<ColorFrame*>(nextFrame);
    if (_tween && nextColor) {
        const kite::Color3B& next = nextColor->_color;
        _betweenRed = next.r - _color.r;
        _betweenGreen = next.g - _color.g;
        _betweenBlue = next.b - _color.b;
    }
}

void ColorFrame::onApply(float percent)
{
    // With no difference in any channel, the colour set by onEnter already holds.
    if (!_node || (_betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0))
        return;
    kite::Color3B color;
    // Red 100 towards 200 at 0.125 gives 112.5, cut to 112.
    color.r = static_cast<uint8_t>(truncateToInt(_color.r + _betweenRed * percent));
    color.g = static_cast<uint8_t>(truncateToInt(_color.g + _betweenGreen * percent));
    color.b = static_cast<uint8_t>(truncateToInt(_color.b + _betweenBlue * percent));
    _node->setColor(color);
}

Frame* ColorFrame::clone()
{
    ColorFrame* frame = ColorFrame::create();
    frame->setColor(_color);
    frame->cloneProperty(this);
    return frame;
}

} // namespace studio::timeline
