#pragma once

#include <string>

#include "base/Vector.h"
#include "editor/armature/BaseData.h"
#include "editor/armature/DisplayData.h"

namespace studio {

// A bone's setup pose (the BaseData fields), its parent's name and its displays.
class BoneData : public BaseData
{
public:
    static BoneData* create();

    BoneData() = default;

    virtual bool init();
    void addDisplayData(DisplayData* displayData);
    // Null for an index outside the list.
    DisplayData* getDisplayData(int index);

    std::string name;
    // Empty for a top bone.
    std::string parent;
    kite::Vector<DisplayData*> displays;
};

} // namespace studio
