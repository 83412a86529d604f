#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "base/Map.h"
#include "editor/armature/MovementData.h"

namespace studio {

// The movements of an armature, by name and in the order they were added.
class AnimationData : public kite::Ref
{
public:
    static AnimationData* create();

    AnimationData() = default;

    virtual bool init();
    // Replaces an earlier movement of the same name in the map, but lists the name again:
    // movement indexes count every addition.
    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName);
    // Entries of the map, not of movementNames.
    ssize_t getMovementCount();

    std::string name;
    kite::Map<std::string, MovementData*> movements;
    std::vector<std::string> movementNames;
};

} // namespace studio
