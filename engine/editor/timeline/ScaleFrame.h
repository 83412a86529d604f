/*
 * Declares the key frame that holds a target scale per axis and the deltas used to tween from it.
 */
#pragma once

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class ScaleFrame : public Frame
{
public:
    static ScaleFrame* create();

    void setScale(float scale)
    {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }
    void onApply(float percent) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    ScaleFrame() = default;

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    // Distance to the next key frame's scale, written by onEnter; 0 on both axes makes onApply
    // leave the node alone.
    float _betweenScaleX = 0;
    float _betweenScaleY = 0;
};

} // namespace studio::timeline
