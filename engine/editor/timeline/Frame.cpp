/*
 * Gives the key frames their common part: the hold on the node, the eased progress, event
 * reporting and the copying of shared settings. apply bends the progress through tweenPercent and
 * passes it to the subclass's onApply.
 */
#include "editor/timeline/Frame.h"

#include "2d/Node.h"

#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/Timeline.h"

namespace studio::timeline {

Frame::~Frame()
{
    if (_node)
        _node->release();
}

void Frame::setNode(kite::Node* node)
{
    kite::ktRetainAssign(_node, node);
}

void Frame::apply(float percent)
{
    if (!_tween)
        return;
    if (_tweenType != kite::tweenfunc::Linear && _tweenType != kite::tweenfunc::TWEEN_EASING_MAX)
        percent = tweenPercent(percent);
    onApply(percent);
}

float Frame::tweenPercent(float percent)
{
    // The custom curve reads four control points; a shorter list tweens linearly rather than read
    // past its end.
    if (_tweenType == kite::tweenfunc::CUSTOM_EASING && _easingParams.size() < 8)
        return percent;
    // Null tells tweenTo that there are no parameters.
    float* params = _easingParams.empty() ? nullptr : _easingParams.data();
    return kite::tweenfunc::tweenTo(percent, _tweenType, params);
}

void Frame::emitEvent()
{
    // Without a track, or with a track that has no owner, the event is dropped.
    if (_timeline && _timeline->getActionTimeline())
        _timeline->getActionTimeline()->emitFrameEvent(this);
}

// Leaves out the node and the track, so a clone starts unbound; each subclass copies its own
// value.
void Frame::cloneProperty(Frame* source)
{
    _frameIndex = source->getFrameIndex();
    _tween = source->isTween();
    _tweenType = source->getTweenType();
    _easingParams = source->getEasingParams();
}

} // namespace studio::timeline
