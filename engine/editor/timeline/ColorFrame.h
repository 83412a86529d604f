/*
 * Key frame for a node's colour, tweened channel by channel towards the next colour key frame.
 */
#pragma once

#include "base/Types.h"
#include "editor/timeline/Frame.h"

namespace studio::timeline {

class ColorFrame : public Frame
{
public:
    static ColorFrame* create();

    void setColor(const kite::Color3B& color) { _color = color; }
    const kite::Color3B& getColor() const { return _color; }
    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    ColorFrame() = default;

    kite::Color3B _color{255, 255, 255};
    // Signed, as a channel may fall; while all three are zero, onApply leaves the node alone.
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

} // namespace studio::timeline
