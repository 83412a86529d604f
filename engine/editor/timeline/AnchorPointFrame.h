/*
 * Key frame that switches a node's anchor point on entry, whatever its tween flag says.
 */
#pragma once

#include "editor/timeline/Frame.h"
#include "math/Vec2.h"

namespace studio::timeline {

class AnchorPointFrame : public Frame
{
public:
    static AnchorPointFrame* create();

    void setAnchorPoint(const kite::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    const kite::Vec2& getAnchorPoint() const { return _anchorPoint; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    AnchorPointFrame() = default;

    // The middle on both axes, used when no anchor point is set before entry.
    kite::Vec2 _anchorPoint{0.5f, 0.5f};
};

} // namespace studio::timeline
