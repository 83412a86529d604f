#include "editor/armature/ArmatureFileDecoding.h"

#include <cmath>

#include "base/SaturatingConversions.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/MovementBoneData.h"

namespace studio {

kite::tweenfunc::TweenType easingFrom(long long value)
{
    if (value < kite::tweenfunc::CUSTOM_EASING || value > kite::tweenfunc::TWEEN_EASING_MAX)
        return kite::tweenfunc::Sine_EaseInOut;
    return static_cast<kite::tweenfunc::TweenType>(value);
}

int frameIndexOf(float duration)
{
    return kite::detail::toIntSaturating(duration);
}

namespace {

// Moves from's skew by a full turn towards to's when the two are more than half a turn apart.
void unwrap(float& from, float to)
{
    const double difference = static_cast<double>(to) - static_cast<double>(from);
    if (difference < -M_PI)
        from = static_cast<float>(from - 2 * M_PI);
    else if (difference > M_PI)
        from = static_cast<float>(from + 2 * M_PI);
}

} // namespace

void finishTrack(MovementBoneData& track, float dataVersion)
{
    const ssize_t count = track.frames.size();
    if (dataVersion < VersionChangeRotation) {
        for (ssize_t j = count - 1; j > 0; --j) {
            FrameData* later = track.frames.at(j);
            FrameData* earlier = track.frames.at(j - 1);
            unwrap(earlier->skewX, later->skewX);
            unwrap(earlier->skewY, later->skewY);
        }
    }
    if (dataVersion < VersionCombined && count > 0) {
        FrameData* closing = new FrameData();
        closing->copy(track.frames.at(count - 1));
        closing->frameIndex = frameIndexOf(track.duration);
        track.addFrameData(closing);
        closing->release();
    }
}

std::string sheetNameOf(const std::string& entry)
{
    const std::size_t dot = entry.rfind('.');
    return dot == std::string::npos ? entry : entry.substr(0, dot);
}

} // namespace studio
