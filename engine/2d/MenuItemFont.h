#pragma once

#include <string>

#include "2d/MenuItemLabel.h"

namespace kite {

// A label item that builds its own system-font label.
class MenuItemFont : public MenuItemLabel
{
public:
    static MenuItemFont* create(const std::string& text);

    // Defaults for items made afterwards; existing items keep theirs.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    bool initWithString(const std::string& text, const ktMenuCallback& callback);

    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    MenuItemFont() = default;
    ~MenuItemFont() override = default;

    int _fontSize = 0;
    std::string _fontName;
};

} // namespace kite
