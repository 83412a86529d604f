/*
 * Declares the key frame that carries a visibility flag, applied on entry only, as a flag has no
 * values in between to tween.
 */
#pragma once

#include "editor/timeline/Frame.h"

namespace studio::timeline {

class VisibleFrame : public Frame
{
public:
    static VisibleFrame* create();

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    VisibleFrame() = default;

    bool _visible = true;
};

} // namespace studio::timeline
