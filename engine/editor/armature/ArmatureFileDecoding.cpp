/*
 * Helps decoders turn stored frames into tracks the tween can run. Each frame goes through
 * appendFrame in order, then finishTrack runs once; the data version decides which steps apply.
 * Helpers for easing numbers and sheet names stand beside them.
 */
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

void appendFrame(MovementBoneData& track, FrameData* frame, float dataVersion)
{
    // Durations 5 and 3 put two frames at 0 and 5 and leave the length at 8, where finishTrack
    // sets the closing frame.
    if (dataVersion < VersionCombined) {
        frame->frameIndex = frameIndexOf(track.duration);
        track.duration += frame->duration;
    }
    track.addFrameData(frame);
    frame->release();
}

void unwrapSkews(MovementBoneData& track)
{
    // Walks backwards so each frame is compared with a neighbour already moved; the last one stays
    // put. Skews 3.0 then -3.0 differ by -6.0, so the first becomes about -3.28.
    for (ssize_t j = track.frames.size() - 1; j > 0; --j) {
        FrameData* later = track.frames.at(j);
        FrameData* earlier = track.frames.at(j - 1);
        unwrap(earlier->skewX, later->skewX);
        unwrap(earlier->skewY, later->skewY);
    }
}

void closeTrack(MovementBoneData& track, int frameIndex)
{
    const ssize_t count = track.frames.size();
    if (count == 0)
        return;
    FrameData* closing = new FrameData();
    closing->copy(track.frames.at(count - 1));
    closing->frameIndex = frameIndex;
    track.addFrameData(closing);
    closing->release();
}

void finishTrack(MovementBoneData& track, float dataVersion)
{
    if (dataVersion < VersionChangeRotation)
        unwrapSkews(track);
    if (dataVersion < VersionCombined)
        closeTrack(track, frameIndexOf(track.duration));
}

std::string sheetNameOf(const std::string& entry)
{
    // Only the last dot counts: hero.body.png gives hero.body.
    const std::size_t dot = entry.rfind('.');
    return dot == std::string::npos ? entry : entry.substr(0, dot);
}

} // namespace studio
