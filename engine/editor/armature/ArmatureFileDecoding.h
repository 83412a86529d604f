#pragma once

#include <string>

#include "2d/TweenFunction.h"

namespace studio {

class FrameData;
class MovementBoneData;

// What the armature decoders share.

// Data versions at which the export changed: frames carry "fi" instead of "dr" and tracks lose
// their closing frame; rotations are stored unwrapped; colours move into a "color" member.
constexpr float VersionCombined = 0.3f;
constexpr float VersionChangeRotation = 1.0f;
constexpr float VersionColor = 1.1f;

// An easing number as stored. Numbers the enumeration cannot hold read as sine in-out, which is
// what the tween makes of every number it does not know.
kite::tweenfunc::TweenType easingFrom(long long value);

// A running track length as a frame index (saturating, where a plain cast would be undefined).
int frameIndexOf(float duration);

// Adds a decoded frame to its track and drops the decoder's reference. Below VersionCombined frames
// carry durations, so the frame is placed at the track's running length, which it then extends.
void appendFrame(MovementBoneData& track, FrameData* frame, float dataVersion);

// Moves skews by whole turns so that the tween between each pair of neighbours takes the short way.
void unwrapSkews(MovementBoneData& track);

// Ends the track with a copy of its last frame at frameIndex; nothing for an empty track.
void closeTrack(MovementBoneData& track, int frameIndex);

// After a track's frames are read: below VersionChangeRotation unwraps the skews; below
// VersionCombined closes the track at its length.
void finishTrack(MovementBoneData& track, float dataVersion);

// A sprite-sheet entry without its extension (cut at the last dot).
std::string sheetNameOf(const std::string& entry);

} // namespace studio
