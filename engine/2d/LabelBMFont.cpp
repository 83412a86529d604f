/*
 * Wraps one bitmap-font Label in a node: text, wrapping, alignment, colour and blending go
 * straight to the inner label, and apart from the font file name no copy of them is kept here. The
 * text, width, alignment and line-break setters then call followInnerSize, so this node takes over
 * the label's new size. getContentSize copies that size once more on every read.
 */
#include "2d/LabelBMFont.h"

#include <new>

#include "2d/Label.h"
#include "2d/Sprite.h"

namespace kite {

LabelBMFont::LabelBMFont()
{
    _label = Label::create();
    // This reference is separate from the one the child list holds; the destructor gives it back.
    _label->retain();
    _label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Node::addChild(_label, 0, -1);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeOpacityEnabled(true);
}

LabelBMFont::~LabelBMFont()
{
    _label->release();
}

LabelBMFont* LabelBMFont::create()
{
    return ktCreate(new (std::nothrow) LabelBMFont());
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    return ktCreate(new (std::nothrow) LabelBMFont(), [&](LabelBMFont* label) {
        return label->initWithString(str, fntFile, width, alignment, imageOffset);
    });
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset)
{
    // The font comes first: when it fails to load, the stored file name, the text and this node's
    // size stay as they were.
    if (!_label->setBMFontFilePath(fntFile, imageOffset))
        return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    followInnerSize();
    return true;
}

void LabelBMFont::followInnerSize()
{
    Node::setContentSize(_label->getContentSize());
}

void LabelBMFont::setString(const std::string& newString)
{
    _label->setString(newString);
    followInnerSize();
}

const std::string& LabelBMFont::getString() const
{
    return _label->getString();
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    followInnerSize();
}

void LabelBMFont::setWidth(float width)
{
    _label->setMaxLineWidth(width);
    followInnerSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    followInnerSize();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset)
{
    if (fntFile != _fntFile) {
        _fntFile = fntFile;
        _label->setBMFontFilePath(fntFile, imageOffset);
    }
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    // The direct call reaches the inner label even after it has been taken out of the children,
    // where the loop would miss it.
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    for (Node* child : _children)
        child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const
{
    return _label->isOpacityModifyRGB();
}

void LabelBMFont::setColor(const Color3B& color)
{
    _label->setColor(color);
}

Sprite* LabelBMFont::getLetter(int id)
{
    return _label->getLetter(id);
}

Node* LabelBMFont::getChildByTag(int tag) const
{
    // The tag serves as a letter index, so a child added with a tag of its own is not found this
    // way.
    return _label->getLetter(tag);
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc)
{
    _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const
{
    return _label->getBlendFunc();
}

const Size& LabelBMFont::getContentSize() const
{
    // Code holding the inner label can change it without telling this node, so the size is fetched
    // at the moment of reading. The cast is needed because the copy is stored in this object.
    const_cast<LabelBMFont*>(this)->followInnerSize();
    return _contentSize;
}

Rect LabelBMFont::getBoundingBox() const
{
    return Node::getBoundingBox();
}

std::string LabelBMFont::getDescription() const
{
    return "<LabelBMFont | Tag = " + std::to_string(_tag) + ", Label = '" + _label->getString() + "'>";
}

} // namespace kite
