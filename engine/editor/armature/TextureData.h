#pragma once

#include <string>

#include "base/Vector.h"
#include "editor/armature/ContourData.h"

namespace studio {

// A sub-texture's size, pivot and collision contours.
class TextureData : public kite::Ref
{
public:
    static TextureData* create();

    TextureData() = default;

    virtual bool init();
    void addContourData(ContourData* contourData);
    // Null for an index outside the list.
    ContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    // The texture name without extension.
    std::string name;
    kite::Vector<ContourData*> contours;
};

} // namespace studio
