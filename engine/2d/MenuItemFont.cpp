/*
 * Builds menu items from text, using a font name and size shared by the whole program as defaults.
 * initWithString copies those defaults into the item and hands a new system-font label to
 * initWithLabel; the Obj setters later change that one item and its label.
 */
#include "2d/MenuItemFont.h"

#include <new>

#include "2d/Label.h"

namespace kite {

namespace {

int s_defaultFontSize = 32;

// A static inside the function is built on first use, so other static initialisers can call it at
// any time.
std::string& defaultFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

} // namespace

MenuItemFont* MenuItemFont::create(const std::string& text)
{
    return ktCreate(new (std::nothrow) MenuItemFont(),
                    [&](MenuItemFont* item) { return item->initWithString(text, ktMenuCallback()); });
}

void MenuItemFont::setFontSize(int size)
{
    s_defaultFontSize = size;
}

int MenuItemFont::getFontSize()
{
    return s_defaultFontSize;
}

void MenuItemFont::setFontName(const std::string& name)
{
    defaultFontName() = name;
}

const std::string& MenuItemFont::getFontName()
{
    return defaultFontName();
}

bool MenuItemFont::initWithString(const std::string& text, const ktMenuCallback& callback)
{
    _fontName = defaultFontName();
    _fontSize = s_defaultFontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size)
{
    _fontSize = size;
    // setLabel may have put in another kind of node, or none; then just the stored size changes.
    // Copying the label's new size keeps the touch area in step with the text.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

} // namespace kite
