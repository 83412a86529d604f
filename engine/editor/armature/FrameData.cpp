/*
 * Creates, copies and frees key frames, each owning its own array of easing parameters.
 */
#include "editor/armature/FrameData.h"

#include <algorithm>
#include <new>

namespace studio {

FrameData* FrameData::create()
{
    return kite::ktCreate(new (std::nothrow) FrameData());
}

FrameData::~FrameData()
{
    delete[] easingParams;
}

void FrameData::copy(const BaseData* other)
{
    BaseData::copy(other);

    // A plain BaseData gives the base fields only. Copying a frame onto itself must stop here, or
    // the array would be freed before it is read.
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame || frame == this)
        return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    easing = frame->easing;
    blendFunc = frame->blendFunc;
    tweenFrame = frame->tweenFrame;

    // A copy of its own: both frames free their arrays.
    delete[] easingParams;
    easingParams = nullptr;
    easingParamCount = frame->easingParamCount;
    if (easingParamCount > 0) {
        // A count of 3 allocates 8 floats, the last 5 zero; a count of 12 allocates 12.
        easingParams = new float[static_cast<size_t>(std::max(easingParamCount, EasingParamStorage))]();
        if (frame->easingParams)
            std::copy(frame->easingParams, frame->easingParams + easingParamCount, easingParams);
    }
}

} // namespace studio
