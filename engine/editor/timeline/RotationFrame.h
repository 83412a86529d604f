/*
 * Key frame for a node's rotation, tweened towards the next rotation key frame.
 */
#pragma once

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class RotationFrame : public Frame
{
public:
    static RotationFrame* create();

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    RotationFrame() = default;

    float _rotation = 0;
    // Zero until a tweening onEnter finds a different next value; onApply skips the node while it
    // is.
    float _betweenRotation = 0;
};

} // namespace studio::timeline
