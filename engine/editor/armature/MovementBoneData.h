#pragma once

#include <string>

#include "base/Vector.h"
#include "editor/armature/FrameData.h"

namespace studio {

// One bone's track in one movement: its key frames ordered by frameIndex.
class MovementBoneData : public kite::Ref
{
public:
    static MovementBoneData* create();

    MovementBoneData() = default;

    virtual bool init();
    void addFrameData(FrameData* frameData);
    // Null for an index outside the list.
    FrameData* getFrameData(int index);

    // Fraction of the movement by which the track is shifted when the movement loops.
    float delay = 0.0f;
    float scale = 1.0f;
    // Overwritten with the movement's duration each time the movement is played.
    float duration = 0.0f;
    std::string name;
    kite::Vector<FrameData*> frames;
};

} // namespace studio
