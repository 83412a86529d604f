#pragma once

#include <string>

#include "2d/TweenFunction.h"
#include "base/Map.h"
#include "editor/armature/MovementBoneData.h"

namespace studio {

// A named movement of an armature: its timing and one track per bone.
class MovementData : public kite::Ref
{
public:
    static MovementData* create();

    MovementData() = default;

    virtual bool init();
    // Replaces an earlier track of the same bone.
    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    // Frames of the movement; 0 is a single-frame movement.
    int duration = 0;
    float scale = 1.0f;
    // Frames over which a play blends from the current pose into the first key frames.
    int durationTo = 0;
    // Frames one pass takes; 0 means duration.
    int durationTween = 0;
    bool loop = true;
    // The tracks' default easing.
    kite::tweenfunc::TweenType easing = kite::tweenfunc::Linear;
    kite::Map<std::string, MovementBoneData*> boneMovements;
};

} // namespace studio
