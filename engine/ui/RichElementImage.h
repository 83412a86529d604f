/*
 * Declares the picture element of a rich text.
 */
#pragma once

#include <string>

#include "ui/RichElement.h"

namespace kite::ui {

// A picture from an image file.
class RichElementImage : public RichElement
{
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    // Run again on an element already shown, it changes nothing on screen until the rich text's
    // next layout.
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

} // namespace kite::ui
