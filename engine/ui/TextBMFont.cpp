/*
 * Draws a string in a bitmap font through one inner label. Font and string can be set in either
 * order: until a font is set the widget takes no size from the label, and setFntFile then measures
 * whatever text is already there. Later changes offer the new size to the widget and raise a dirty
 * flag, and the next adaptRenderers call sets the label's scale and centres it.
 */
#include "ui/TextBMFont.h"

#include <new>

#include "2d/Label.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create bitmap-font texts by name only (see
// kite_ui in engine/CMakeLists.txt).
extern "C" {
// Without this declaration the const below would have internal linkage, and no other object file
// could refer to it.
extern const char kite_ui_keep_TextBMFont;
const char kite_ui_keep_TextBMFont = 0;
}

namespace kite::ui {

ObjectFactory::TInfo TextBMFont::__Type("TextBMFont", &TextBMFont::createInstance);

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create()
{
    return ktCreate(new (std::nothrow) TextBMFont(), [](TextBMFont* made) { return made->init(); });
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile)
{
    return ktCreate(new (std::nothrow) TextBMFont(), [&](TextBMFont* made) {
        if (!made->init())
            return false;
        // The font goes first so that setString, when it changes the text, already finds
        // _fntFileHasInit true and updates the size.
        made->setFntFile(fntFile);
        made->setString(text);
        return true;
    });
}

Ref* TextBMFont::createInstance()
{
    return create();
}

void TextBMFont::initRenderer()
{
    _labelBMFontRenderer = Label::create();
    addRenderer(_labelBMFontRenderer, -1, -1, "label renderer");
}

void TextBMFont::setFntFile(const std::string& fileName)
{
    // An empty name keeps the font in use, so this call can replace a font but not remove it.
    if (fileName.empty())
        return;
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    _fntFileHasInit = true;
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& value)
{
    if (value == _labelBMFontRenderer->getString())
        return;
    _stringValue = value;
    _labelBMFontRenderer->setString(value);
    // Without a font the label has no size worth following.
    if (!_fntFileHasInit)
        return;
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

ssize_t TextBMFont::getStringLength() const
{
    return _labelBMFontRenderer->getStringLength();
}

std::string TextBMFont::getDescription() const
{
    return "TextBMFont";
}

Node* TextBMFont::getVirtualRenderer()
{
    return _labelBMFontRenderer;
}

Size TextBMFont::getVirtualRendererSize() const
{
    return _labelBMFontRenderer->getContentSize();
}

void TextBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers()
{
    if (_labelBMFontRendererAdaptDirty) {
        labelBMFontScaleChangedWithSize();
        _labelBMFontRendererAdaptDirty = false;
    }
}

void TextBMFont::labelBMFontScaleChangedWithSize()
{
    if (_ignoreSize) {
        _labelBMFontRenderer->setScale(1.0f);
    } else {
        // On false the label keeps its position, and the caller lowers the dirty flag anyway.
        if (!detail::stretchToSize(_labelBMFontRenderer, _labelBMFontRenderer->getContentSize(), _contentSize))
            return;
    }
    _labelBMFontRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

Widget* TextBMFont::createCloneInstance()
{
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(Widget* model)
{
    auto* text = dynamic_cast<TextBMFont*>(model);
    if (!text)
        return;
    // A model without a font passes an empty name, which setFntFile ignores; the string is still
    // copied.
    setFntFile(text->_fntFileName);
    setString(text->_stringValue);
}

} // namespace kite::ui
