/*
 * Keeps one body per contour and, while active, recomputes the bodies' vertices from the contours.
 * Contours are added first, and updateTransform then fills the buffers.
 */
#include "editor/armature/ColliderDetector.h"

#include <new>

#include "math/AffineTransform.h"

namespace studio {

ColliderDetector* ColliderDetector::create()
{
    return kite::ktCreate(new (std::nothrow) ColliderDetector(), [](ColliderDetector* made) { return made->init(); });
}

ColliderDetector* ColliderDetector::create(Bone* bone)
{
    return kite::ktCreate(new (std::nothrow) ColliderDetector(),
                          [bone](ColliderDetector* made) { return made->init(bone); });
}

bool ColliderDetector::init()
{
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone)
{
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData)
{
    // The list keeps its own reference, so the one from new is given back at once.
    auto* body = new ColliderBody(contourData);
    _colliderBodyList.pushBack(body);
    body->release();
}

void ColliderDetector::addContourDataList(kite::Vector<ContourData*>& contourDataList)
{
    for (ContourData* contour : contourDataList)
        addContourData(contour);
}

// Switching off leaves the last placed vertices in the bodies; they stay stale until an update
// after switching on.
void ColliderDetector::setActive(bool active)
{
    _active = active;
}

void ColliderDetector::updateTransform(kite::Mat4& transform)
{
    if (!_active)
        return;
    for (ColliderBody* body : _colliderBodyList) {
        ContourData* contour = body->getContourData();
        if (!contour)
            continue;
        const std::vector<kite::Vec2>& vertices = contour->vertices;
        // A contour may have grown since the body was made.
        body->_calculatedVertexList.resize(vertices.size());
        // Computed from the contour's own vertices and not from the previous result, so repeated
        // updates do not accumulate.
        for (size_t i = 0; i < vertices.size(); ++i)
            body->_calculatedVertexList[i] = kite::PointApplyTransform(vertices[i], transform);
    }
}

} // namespace studio
