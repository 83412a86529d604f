#pragma once

#include <vector>

#include "base/Ref.h"
#include "editor/armature/ContourData.h"
#include "math/Vec2.h"

namespace studio {

// One contour of a display and its vertices as last placed by the detector.
class ColliderBody : public kite::Ref
{
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    ContourData* getContourData() { return _contourData; }
    virtual const std::vector<kite::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }

private:
    friend class ColliderDetector;

    ContourData* _contourData;
    // One entry per contour vertex, (0, 0) until the first update.
    std::vector<kite::Vec2> _calculatedVertexList;
};

} // namespace studio
