/*
 * Declares the key frame that holds a skew per axis and the deltas to the next one; its fields are
 * protected so that RotationSkewFrame can use them.
 */
#pragma once

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class SkewFrame : public Frame
{
public:
    static SkewFrame* create();

    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }
    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    SkewFrame() = default;

    float _skewX = 0;
    float _skewY = 0;
    // Written by onEnter, read by onApply; meaningless until the frame has been entered.
    float _betweenSkewX = 0;
    float _betweenSkewY = 0;
};

} // namespace studio::timeline
