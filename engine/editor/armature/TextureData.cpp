/*
 * Creates texture data and keeps its contours in the order they are added.
 */
#include "editor/armature/TextureData.h"

#include <new>

namespace studio {

TextureData* TextureData::create()
{
    return kite::ktCreate(new (std::nothrow) TextureData(), [](TextureData* data) { return data->init(); });
}

bool TextureData::init()
{
    return true;
}

void TextureData::addContourData(ContourData* contourData)
{
    contours.pushBack(contourData);
}

ContourData* TextureData::getContourData(int index)
{
    // With three contours the valid indexes are 0 to 2, and 3 already gives null.
    if (index < 0 || index >= contours.size())
        return nullptr;
    return contours.at(index);
}

} // namespace studio
