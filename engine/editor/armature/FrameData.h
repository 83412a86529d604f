#pragma once

#include <string>

#include "2d/TweenFunction.h"
#include "editor/armature/BaseData.h"

namespace studio {

// One key frame of one bone in one movement.
class FrameData : public BaseData
{
public:
    static FrameData* create();

    FrameData() = default;
    ~FrameData() override;

    // The BaseData fields and, from another FrameData, its easing, display and blend; never its
    // place on the time line or its event, movement and sound names.
    void copy(const BaseData* other) override;

    int frameIndex = 0;
    // Kept for the readers; the runtime goes by frameIndex.
    int duration = 1;
    // TWEEN_EASING_MAX (10000) holds the frame without interpolation.
    kite::tweenfunc::TweenType easing = kite::tweenfunc::Linear;
    // The custom easing curve reads this many parameters, whatever the count: arrays are never made
    // shorter, the parameters past the count being 0.
    static constexpr int EasingParamStorage = 8;
    int easingParamCount = 0;
    // Owned; null when there are none.
    float* easingParams = nullptr;
    bool tweenFrame = true;
    // Negative hides the bone.
    int displayIndex = 0;
    kite::BlendFunc blendFunc = kite::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string event;
    std::string movement;
    std::string sound;
    std::string soundEffect;
};

} // namespace studio
