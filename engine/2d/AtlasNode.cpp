/*
 * Sets up a texture atlas and a cell grid, keeps the node's colour in step with its opacity, and
 * queues the quads for drawing. The texture decides the blend function: with premultiplied alpha
 * the colour itself has to be scaled by the displayed opacity. For that the class holds two
 * colours, the requested one in _colorUnmodified and the scaled one in Node. Changes of texture or
 * scaling mode, and of opacity while scaling is on, pass through setColor, which derives the
 * second from the first.
 */
#include "2d/AtlasNode.h"

#include <new>

#include "runtime/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace kite {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    return ktCreate(new (std::nothrow) AtlasNode(), [&](AtlasNode* node) {
        return node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender);
    });
}

AtlasNode::~AtlasNode()
{
    if (_textureAtlas)
        _textureAtlas->release();
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return initWithTexture(cache ? cache->addImage(tile) : nullptr, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    // Without a texture or with an empty cell there is no grid to cut: refused rather than divided by zero.
    if (!texture || tileWidth <= 0 || tileHeight <= 0)
        return false;
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    // White and the true flag come before updateBlendFunc, which reads the colour back through
    // getColor.
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas)
        return false;
    atlas->initWithTexture(texture, itemsToRender);
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;

    // Needs the new atlas in place, since it asks getTexture for the kind of alpha.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP"));
    return true;
}

// Fractions are cut off: a texture 100 wide with cells of 32 has 3 per row. Without a texture the
// earlier counts stay.
void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0)
        return;
    const Size s = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    _itemsPerColumn = static_cast<int>(s.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(s.width / static_cast<float>(_itemWidth));
}

// Replaces a blend function set by hand, which setTexture therefore does as well.
void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    ktRetainAssign(_textureAtlas, textureAtlas);
}

const Color3B& AtlasNode::getColor() const
{
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

// A red of 200 at opacity 128 is stored as 100. The requested colour is kept apart, so that
// repeated opacity changes scale from it and do not add up.
void AtlasNode::setColor(const Color3B& color)
{
    _colorUnmodified = color;
    Color3B scaled = color;
    if (_isOpacityModifyRGB) {
        scaled.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        scaled.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        scaled.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(scaled);
}

void AtlasNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    // The node's colour carries the opacity, so every change of the displayed opacity, the node's
    // own or one cascading from above, rescales it.
    if (_isOpacityModifyRGB)
        setColor(_colorUnmodified);
}

// The colour is read under the old mode and set again under the new one, so the requested colour
// survives the switch.
void AtlasNode::setOpacityModifyRGB(bool value)
{
    const Color3B old = getColor();
    _isOpacityModifyRGB = value;
    setColor(old);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas)
        return;
    Texture2D* texture = _textureAtlas->getTexture();
    // The renderer receives the command's address, so the command is a member that outlives this
    // call.
    _quadCommand.init(_globalZOrder, texture ? texture->getName() : 0, getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), _quadsToDraw, transform, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace kite
