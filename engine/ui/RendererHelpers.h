#pragma once

#include <string>

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/Widget.h"

// Internal to the image widgets: how a resource type picks the loader.
namespace kite::ui::detail {

inline void loadTextureInto(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type)
{
    switch (type) {
    case Widget::TextureResType::LOCAL:
        renderer->initWithFile(name);
        break;
    case Widget::TextureResType::PLIST:
        renderer->initWithSpriteFrameName(name);
        break;
    }
}

inline void loadTextureInto(Sprite* renderer, const std::string& name, Widget::TextureResType type)
{
    switch (type) {
    case Widget::TextureResType::LOCAL:
        renderer->setTexture(name);
        break;
    case Widget::TextureResType::PLIST:
        renderer->setSpriteFrame(name);
        break;
    }
}

} // namespace kite::ui::detail
