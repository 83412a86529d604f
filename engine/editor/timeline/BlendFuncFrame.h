/*
 * Key frame that carries a blend function and hands it over in one step, with no tween between two
 * of them.
 */
#pragma once

#include "base/Types.h"
#include "editor/timeline/Frame.h"

namespace studio::timeline {

class BlendFuncFrame : public Frame
{
public:
    static BlendFuncFrame* create();

    void setBlendFunc(const kite::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const kite::BlendFunc& getBlendFunc() const { return _blendFunc; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    BlendFuncFrame() = default;

    // Applied as it stands when setBlendFunc was not called.
    kite::BlendFunc _blendFunc = kite::BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace studio::timeline
