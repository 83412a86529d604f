/*
 * Key frame for a node's opacity, tweened by a difference that is worked out on entry.
 */
#pragma once

#include <cstdint>

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class AlphaFrame : public Frame
{
public:
    static AlphaFrame* create();

    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }
    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    AlphaFrame() = default;

    uint8_t _alpha = 255;
    // Signed and wider than the alpha: 55 after 255 gives -200.
    int _betweenAlpha = 0;
};

} // namespace studio::timeline
