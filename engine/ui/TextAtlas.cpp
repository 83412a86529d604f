/*
 * Draws a string through one inner label whose glyphs come from a character-map image. Setting the
 * map or the string updates the label first, then offers the label's measured size to the widget
 * and raises a dirty flag. The next adaptRenderers call scales and centres the label and lowers
 * the flag. The map settings and the string are also kept here so that a clone can repeat the
 * setup.
 */
#include "ui/TextAtlas.h"

#include <new>

#include "2d/Label.h"
#include "ui/RendererHelpers.h"

// Keeps the registration below in programs that create atlas texts by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// A namespace-scope const has internal linkage by default; declaring it extern first makes the
// symbol visible to the linker from other object files.
extern const char kite_ui_keep_TextAtlas;
const char kite_ui_keep_TextAtlas = 0;
}

namespace kite::ui {

ObjectFactory::TInfo TextAtlas::__Type("TextAtlas", &TextAtlas::createInstance);

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create()
{
    return ktCreate(new (std::nothrow) TextAtlas(), [](TextAtlas* made) { return made->init(); });
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    // setProperty writes to the label, so it runs only when create returned a widget.
    TextAtlas* made = create();
    if (made)
        made->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return made;
}

Ref* TextAtlas::createInstance()
{
    return create();
}

void TextAtlas::initRenderer()
{
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addRenderer(_labelAtlasRenderer, -1, -1, "label renderer");
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // An empty start map reads its terminating zero, as a C string would.
    const int first = static_cast<signed char>(startCharMap.c_str()[0]);
    // The byte keeps its sign: '0' passes 48, while a byte of 0xE9 passes -23. The map is set
    // before the string so that the size read below is measured with the new cells.
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, first);
    _labelAtlasRenderer->setString(stringValue);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value)
{
    // Unchanged text returns before the size update and the dirty flag, so no refit follows.
    if (value == _labelAtlasRenderer->getString())
        return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const
{
    return _labelAtlasRenderer->getString();
}

ssize_t TextAtlas::getStringLength() const
{
    return _labelAtlasRenderer->getStringLength();
}

std::string TextAtlas::getDescription() const
{
    return "TextAtlas";
}

Node* TextAtlas::getVirtualRenderer()
{
    return _labelAtlasRenderer;
}

Size TextAtlas::getVirtualRendererSize() const
{
    return _labelAtlasRenderer->getContentSize();
}

void TextAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers()
{
    if (_labelAtlasRendererAdaptDirty) {
        labelAtlasScaleChangedWithSize();
        _labelAtlasRendererAdaptDirty = false;
    }
}

void TextAtlas::labelAtlasScaleChangedWithSize()
{
    if (_ignoreSize) {
        _labelAtlasRenderer->setScale(1.0f);
    } else {
        // On false the label keeps its old position, and adaptRenderers lowers the flag all the
        // same, so the next try waits for another change.
        if (!detail::stretchToSize(_labelAtlasRenderer, _labelAtlasRenderer->getContentSize(), _contentSize))
            return;
    }
    _labelAtlasRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

Widget* TextAtlas::createCloneInstance()
{
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(Widget* model)
{
    auto* atlas = dynamic_cast<TextAtlas*>(model);
    if (!atlas)
        return;
    // Using setProperty brings the clone's label, size and dirty flag up to date along with the
    // stored values.
    setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
                atlas->_startCharMap);
}

} // namespace kite::ui
