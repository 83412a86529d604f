/*
 * Declares a SkewFrame variant that replaces entering, applying and cloning while keeping the skew
 * values and deltas it inherits.
 */
#pragma once

#include "editor/timeline/SkewFrame.h"

namespace studio::timeline {

class RotationSkewFrame : public SkewFrame
{
public:
    static RotationSkewFrame* create();

    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    RotationSkewFrame() = default;
};

} // namespace studio::timeline
