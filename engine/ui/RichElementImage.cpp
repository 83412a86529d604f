/*
 * Builds an element that keeps only an image path; RichText makes a sprite from it in each layout.
 */
#include "ui/RichElementImage.h"

#include <new>

namespace kite::ui {

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath)
{
    return ktCreate(new (std::nothrow) RichElementImage(),
                    [&](RichElementImage* made) { return made->init(tag, color, opacity, filePath); });
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath)
{
    RichElement::init(tag, color, opacity);
    _type = Type::IMAGE;
    // Not checked here: a path that gives no picture is logged and skipped at layout.
    _filePath = filePath;
    return true;
}

} // namespace kite::ui
