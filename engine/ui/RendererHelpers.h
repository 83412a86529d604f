#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "math/Size.h"
#include "math/Rect.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/Widget.h"

// Internal to the image widgets: the loading and sizing rules they all share.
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

// Cap insets never reach past the picture of `texture` size; the renderer takes them only while
// nine-sliced. Returns the insets as kept.
inline Rect applyCapInsets(Scale9Sprite* renderer, bool scale9Enabled, const Rect& capInsets, const Size& texture)
{
    const Rect kept = Helper::restrictCapInsetRect(capInsets, texture);
    if (scale9Enabled)
        renderer->setCapInsets(kept);
    return kept;
}

// Stretches `renderer` so a picture of `texture` size fills `size`. A picture of no size keeps
// scale 1, since dividing by it would make the scale infinite; returns false then and leaves the
// out-parameters untouched.
inline bool stretchToSize(Node* renderer, const Size& texture, const Size& size, float* scaleX = nullptr,
                          float* scaleY = nullptr)
{
    if (texture.width <= 0.f || texture.height <= 0.f) {
        renderer->setScale(1.f);
        return false;
    }
    const float sx = size.width / texture.width;
    const float sy = size.height / texture.height;
    if (scaleX)
        *scaleX = sx;
    if (scaleY)
        *scaleY = sy;
    renderer->setScaleX(sx);
    renderer->setScaleY(sy);
    return true;
}

// A nine-sliced widget always has a size of its own: switching nine-slicing on turns ignore-size
// off and remembers the earlier choice in prevIgnoreSize; switching it off brings that back.
inline void switchIgnoreSizeForScale9(Widget* widget, bool enabled, bool& prevIgnoreSize)
{
    if (enabled) {
        const bool ignoreBefore = widget->isIgnoreContentAdaptWithSize();
        widget->ignoreContentAdaptWithSize(false);
        prevIgnoreSize = ignoreBefore;
    } else {
        widget->ignoreContentAdaptWithSize(prevIgnoreSize);
    }
}

} // namespace kite::ui::detail
