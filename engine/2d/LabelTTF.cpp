/*
 * Forwards the calls of the old system-font label to one inner Label, which holds the text, font,
 * alignment and effects. Setters that can alter the extent of the text only raise _contentDirty,
 * and visit copies the inner size into this node before drawing, so several changes in a frame
 * cost one copy there. getContentSize and getBoundingBox do not wait for that and copy the size on
 * every call.
 */
#include "2d/LabelTTF.h"

#include <cstdio>
#include <new>

#include "2d/Label.h"

namespace kite {

LabelTTF::LabelTTF()
{
    _renderLabel = Label::create();
    // Balanced by the release in the destructor; the child list holds a reference of its own.
    _renderLabel->retain();
    _renderLabel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Node::addChild(_renderLabel, 0, -1);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Colour and opacity set on this node reach the inner label by cascading, since it is a child.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

LabelTTF::~LabelTTF()
{
    _renderLabel->release();
}

LabelTTF* LabelTTF::create()
{
    return ktCreate(new (std::nothrow) LabelTTF());
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return ktCreate(new (std::nothrow) LabelTTF(), [&](LabelTTF* label) {
        // The callback returns nothing, so ktCreate gets no verdict from it; initWithString
        // reports true in every case.
        label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, FontDefinition& textDefinition)
{
    return ktCreate(new (std::nothrow) LabelTTF(),
                    [&](LabelTTF* label) { label->initWithStringAndTextDefinition(string, textDefinition); });
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    _renderLabel->setString(string);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    // Marked rather than measured here, so the inner size is not asked for until something needs
    // it.
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, FontDefinition& textDefinition)
{
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(string);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& string)
{
    _renderLabel->setString(string);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const
{
    return _renderLabel->getString();
}

std::string LabelTTF::getDescription() const
{
    char buffer[64];
    // The 64 bytes are enough for any finite float: the largest prints 39 digits before the point
    // and 6 after it, which with the prefix makes 57 characters.
    std::snprintf(buffer, sizeof(buffer), "FontSize = %f", _renderLabel->getSystemFontSize());
    return "<LabelTTF | FontName = " + _renderLabel->getSystemFontName() + ", " + buffer + ", Label = '" +
           _renderLabel->getString() + "'>";
}

TextHAlignment LabelTTF::getHorizontalAlignment() const
{
    return _renderLabel->getHorizontalAlignment();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    // The inner label takes both alignments in one call, so the other one is read back and passed
    // on unchanged.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const
{
    return _renderLabel->getVerticalAlignment();
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment)
{
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const
{
    return _renderLabel->getDimensions();
}

void LabelTTF::setDimensions(const Size& dim)
{
    _renderLabel->setDimensions(dim.width, dim.height);
    _contentDirty = true;
}

float LabelTTF::getFontSize() const
{
    return _renderLabel->getSystemFontSize();
}

void LabelTTF::setFontSize(float fontSize)
{
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const
{
    return _renderLabel->getSystemFontName();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool)
{
    // Opacity is a fraction from 0 to 1 that is truncated to a byte: 0.5 * 255 = 127.5 gives 127.
    // The blur loses its fraction too, so 2.9 becomes 2.
    _renderLabel->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(static_cast<int>(shadowOpacity * 255))),
                               shadowOffset, static_cast<int>(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool)
{
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool)
{
    // The outline takes whole sizes: a stroke of 1.8 becomes 1.
    _renderLabel->enableOutline(Color4B(strokeColor), static_cast<int>(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool)
{
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool)
{
    // Only the colour changes and not the extent of the text, so the size is not marked as stale.
    _renderLabel->setTextColor(Color4B(tintColor));
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition)
{
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition() const
{
    return _renderLabel->getFontDefinition();
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc)
{
    _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const
{
    return _renderLabel->getBlendFunc();
}

void LabelTTF::setFlippedX(bool flippedX)
{
    // The flip lives in the inner label's scale, which leaves this node's own scale to the caller.
    // A horizontal scale set directly on the inner label is overwritten, also when the flip is
    // turned off.
    _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY)
{
    _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Brought up to date before Node::visit, so the traversal works with the new size. Changes
    // made directly on the inner label do not raise the flag.
    if (_contentDirty) {
        Node::setContentSize(_renderLabel->getContentSize());
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

const Size& LabelTTF::getContentSize() const
{
    // Copied whatever _contentDirty says, and the flag is left alone: a caller measuring right
    // after setString gets the new size, and the next visit may copy it again.
    const_cast<LabelTTF*>(this)->Node::setContentSize(_renderLabel->getContentSize());
    return _contentSize;
}

Rect LabelTTF::getBoundingBox() const
{
    // Refreshed first, so the box reflects setters called since the last visit.
    const_cast<LabelTTF*>(this)->Node::setContentSize(_renderLabel->getContentSize());
    return Node::getBoundingBox();
}

} // namespace kite
