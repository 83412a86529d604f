/*
 * Declares the key frame that carries a whole-number draw order, which changes in one step on
 * entry and is not tweened.
 */
#pragma once

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class ZOrderFrame : public Frame
{
public:
    static ZOrderFrame* create();

    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    ZOrderFrame() = default;

    int _zOrder = 0;
};

} // namespace studio::timeline
