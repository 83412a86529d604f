#include "2d/Layer.h"

#include <cstdio>
#include <new>

#include "base/Director.h"

namespace kite {

Layer* Layer::create()
{
    Layer* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "<Layer | Tag = %d>", _tag);
    return buffer;
}

} // namespace kite
