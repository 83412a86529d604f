#include "2d/LabelAtlas.h"

#include <new>

namespace kite {

LabelAtlas* LabelAtlas::create()
{
    return ktCreate(new (std::nothrow) LabelAtlas());
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    (void)texture;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    _string = label;
    setContentSize(
        Size(static_cast<float>(_string.size()) * static_cast<float>(_itemWidth), static_cast<float>(_itemHeight)));
}

} // namespace kite
