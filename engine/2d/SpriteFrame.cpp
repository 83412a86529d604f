/*
 * Describes a piece of a texture, storing its rectangle, offset and source size both in points and
 * in pixels. The create functions lead to one of two init methods, which take pixels and either a
 * texture or a file name; the shorter forms convert a rectangle in points first. The setters write
 * both units at once, using the content scale factor of that moment, so a later change of the
 * factor leaves existing frames as they are.
 */
#include "2d/SpriteFrame.h"

#include <new>

#include "runtime/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

namespace {

float scaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

Rect scaled(const Rect& r, float f)
{
    return Rect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

} // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return ktCreate(new (std::nothrow) SpriteFrame(),
                    [&](SpriteFrame* f) { return f->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    return ktCreate(new (std::nothrow) SpriteFrame(),
                    [&](SpriteFrame* f) { return f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    return ktCreate(new (std::nothrow) SpriteFrame(),
                    [&](SpriteFrame* f) { return f->initWithTextureFilename(filename, rect); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    return ktCreate(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* f) {
        return f->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    });
}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // The longer overload expects pixels. At a scale factor of 2 a rect of (10, 20, 30, 40)
    // becomes (20, 40, 60, 80), and the source size 60 by 80.
    const Rect pixels = scaled(rect, scaleFactor());
    return initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    setTexture(texture);
    setRectInPixels(rect);
    setOffsetInPixels(offset);
    setOriginalSizeInPixels(originalSize);
    _rotated = rotated;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect pixels = scaled(rect, scaleFactor());
    return initWithTextureFilename(filename, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    // Clearing the texture makes getTexture go by the file name, since a texture that is set takes
    // precedence over it.
    setTexture(nullptr);
    _textureFilename = filename;
    setRectInPixels(rect);
    setOffsetInPixels(offset);
    setOriginalSizeInPixels(originalSize);
    _rotated = rotated;
    return true;
}

SpriteFrame* SpriteFrame::clone() const
{
    return ktCreate(new (std::nothrow) SpriteFrame(), [&](SpriteFrame* copy) {
        // The pixel values are copied and the points worked out anew, so they follow the current
        // scale factor even if it changed after this frame was set up.
        copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                      _originalSizeInPixels);
        // This has to follow the init, which clears the texture. The copy shares the texture and
        // does not duplicate it.
        copy->setTexture(_texture);
    });
}

void SpriteFrame::setRect(const Rect& rect)
{
    _rect = rect;
    _rectInPixels = scaled(rect, scaleFactor());
}

// The pixel value is kept exactly as given and the points are derived from it; setRect does the
// reverse. At a factor of 2, a width of 60 pixels is stored as 30 points.
void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    _rectInPixels = rectInPixels;
    _rect = scaled(rectInPixels, 1.0f / scaleFactor());
}

void SpriteFrame::setOffset(const Vec2& offset)
{
    _offset = offset;
    _offsetInPixels = offset * scaleFactor();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    _offsetInPixels = offsetInPixels;
    _offset = offsetInPixels / scaleFactor();
}

void SpriteFrame::setOriginalSize(const Size& size)
{
    _originalSize = size;
    _originalSizeInPixels = size * scaleFactor();
}

void SpriteFrame::setOriginalSizeInPixels(const Size& sizeInPixels)
{
    _originalSizeInPixels = sizeInPixels;
    _originalSize = sizeInPixels / scaleFactor();
}

Texture2D* SpriteFrame::getTexture()
{
    if (_texture)
        return _texture;
    if (!_textureFilename.empty()) {
        // The loaded texture is not stored in the frame, which therefore holds no reference to it;
        // a caller that keeps it has to retain it.
        if (TextureCache* cache = Director::getInstance()->getTextureCache())
            return cache->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    // The frame holds a reference to its texture, given back here when it is replaced or in the
    // destructor.
    ktRetainAssign(_texture, texture);
}

} // namespace kite
