#pragma once

#include <vector>

#include "base/Ref.h"
#include "math/Vec2.h"

namespace studio {

// A closed polygon in a texture's local space, relative to its pivot.
class ContourData : public kite::Ref
{
public:
    static ContourData* create();

    ContourData() = default;

    virtual bool init();
    virtual void addVertex(const kite::Vec2& vertex);

    std::vector<kite::Vec2> vertices;
};

} // namespace studio
