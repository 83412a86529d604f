/*
 * Stores what the element kinds share; subclasses set the type themselves.
 */
#include "ui/RichElement.h"

namespace kite::ui {

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

} // namespace kite::ui
