/*
 * Collects a polygon's vertices in the order they are added; duplicates are kept.
 */
#include "editor/armature/ContourData.h"

#include <new>

namespace studio {

ContourData* ContourData::create()
{
    return kite::ktCreate(new (std::nothrow) ContourData(), [](ContourData* data) { return data->init(); });
}

bool ContourData::init()
{
    return true;
}

void ContourData::addVertex(const kite::Vec2& vertex)
{
    vertices.push_back(vertex);
}

} // namespace studio
