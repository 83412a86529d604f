/*
 * Pairs a retained contour with a buffer sized for its vertices; a null contour gives an empty
 * buffer.
 */
#include "editor/armature/ColliderBody.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData)
    : _contourData(contourData), _calculatedVertexList(contourData ? contourData->vertices.size() : 0)
{
    if (_contourData)
        _contourData->retain();
}

ColliderBody::~ColliderBody()
{
    if (_contourData)
        _contourData->release();
}

} // namespace studio
