/*
 * Builds and keeps up one textured quad per sprite. The create functions end in an init that picks
 * a texture, then a rect, from which content size, texture coordinates and vertices follow.
 * Outside a batch the vertices stay in node space and draw queues the quad; inside one, changes
 * only set dirty bits, and updateTransform later writes batch-space vertices into the shared
 * atlas. Texture must be set before rect, because coordinates are divided by the texture's size,
 * and a parent sprite must be updated before its children, which multiply by its matrix.
 */
#include "2d/Sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>

#include "2d/ChildChecks.h"
#include "2d/AnimationCache.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteDraw.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "runtime/Director.h"
#include "platform/Image.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace kite {

namespace {

const char* const kWhiteTextureKey = "/kt_2x2_white_image";

// The texture must not be null. The size is in the units setTextureCoords multiplies by the
// content scale factor, not in pixels.
Rect wholeRect(Texture2D* texture)
{
    const Size size = texture->getContentSize();
    return Rect(0, 0, size.width, size.height);
}

float scaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

// May give null, so callers test the result before they use it.
TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

} // namespace

Sprite* Sprite::create()
{
    return ktCreate(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename)
{
    return ktCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return ktCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return ktCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return ktCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // Turns a missing frame away before a sprite is allocated for it.
    if (!spriteFrame)
        return nullptr;
    return ktCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::Sprite()
{
    // The visit asks memory for Node's first lines and for kSubclassHotBytes after them: the draw command, which
    // the visit writes, must be inside. The quad is read only by the renderer, which asks for it itself. Sprite is
    // not standard-layout, which GCC's offsetof accepts with a warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Sprite, _quadCommand) + sizeof(_quadCommand) <= sizeof(Node) + kSubclassHotBytes,
                  "the visit's prefetch stops before the end of the draw command");
#pragma GCC diagnostic pop
}

Sprite::~Sprite()
{
    // Only the frame and the texture are owned. The batch node and the atlas are plain pointers
    // and must not be released here.
    if (_spriteFrame)
        _spriteFrame->release();
    if (_texture)
        _texture->release();
}

bool Sprite::init()
{
    // The null texture becomes the white one, but the empty rect gives a quad without area until a
    // rect is set.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // A missing texture gets the white one's empty rect rather than a read through null.
    const Rect rect = texture ? wholeRect(texture) : Rect::ZERO;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

// Resets the sprite to an unbatched, unflipped state and then applies texture and rect. The other
// overloads of this name end here, so defaults belong in this one.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = false;
    if (Node::init()) {
        // Cleared before the calls below: with a batch node set, setTexture would keep the old
        // texture and setTextureRect would put off the vertices.
        _batchNode = nullptr;
        setMoveBit(kRecursiveDirtyBit, false);
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        _quad = V3F_C4B_T2F_Quad();
        // White is written here because setTexture reaches updateColor only when the opacity mode
        // flips. A premultiplied texture leaves the mode at true, and the colours would stay zero.
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP"));
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Also resets the atlas index and clears the dirty bits that setAnchorPoint has set.
        setBatchNode(nullptr);
        result = true;
    }
    // Leaves the sprite dirty, so that its first updateTransform in a batch builds the quad. Until
    // something clears the recursive bit, markTransformDirty returns at once.
    setMoveBit(kRecursiveDirtyBit, true);
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // Gives the sprite a plain, unrotated setup first; setSpriteFrame then adds the frame's
    // offset, rotation and untrimmed size. In the other order the init would wipe them out.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // Unlike setTexture with a file name, a failed load makes the init fail instead of falling
    // back on the white texture.
    if (!texture)
        return false;
    return initWithTexture(texture, wholeRect(texture));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

void Sprite::setTexture(const std::string& filename)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // A failed load passes null on, which selects the white texture when unbatched; the empty rect
    // below then leaves nothing visible and a content size of zero.
    setTexture(texture);
    setTextureRect(texture ? wholeRect(texture) : Rect::ZERO);
}

// Swaps the texture and refits the blend function to it. Null stands for a shared white texture,
// created on first use.
void Sprite::setTexture(Texture2D* texture)
{
    if (!texture) {
        TextureCache* cache = textureCache();
        if (cache) {
            texture = cache->getTextureForKey(kWhiteTextureKey);
            if (!texture) {
                // 2 x 2 pixels of 4 bytes each make the 16 bytes, all at full value.
                unsigned char pixels[16];
                std::fill(pixels, pixels + 16, 0xFF);
                Image* image = new (std::nothrow) Image();
                if (image) {
                    if (image->initWithRawData(pixels, 16, 2, 2, 8, false))
                        texture = cache->addImage(image, kWhiteTextureKey);
                    // Drops the reference from new, whether or not the image reached the cache.
                    image->release();
                }
            }
        }
    }
    // While batched the call changes nothing here. Setting the current texture again also returns
    // early, which keeps a blend function chosen through setBlendFunc; a different texture
    // overwrites it.
    if (!_batchNode && _texture != texture) {
        // The old texture is let go once this sprite is done with itself.
        KtReleaseLast<Texture2D> swap(_texture, texture);
        updateBlendFunc();
    }
}

// Blend function and opacity mode have to change together: premultiplied blending expects vertex
// colours already scaled by the opacity, the other mode expects them unscaled. No texture counts
// as not premultiplied.
void Sprite::updateBlendFunc()
{
    if (_texture && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

// Takes the region to show and the size of the picture before its transparent border was trimmed.
// The rotation flag is stored first because setTextureCoords reads it, and the rect before the
// offset, which uses its size.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // Centres the trimmed rect in the content size, then shifts it by the frame's offset, mirrored
    // when flipped. With a content width of 100, a rect width of 60 and an offset of 5, x is 5 +
    // 20 = 25, or -5 + 20 = 15 when flipped.
    const Vec2& u = _unflippedOffsetPositionFromCenter;
    _offsetPosition.x = (_flippedX ? -u.x : u.x) + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = (_flippedY ? -u.y : u.y) + (_contentSize.height - _rect.size.height) / 2;

    // In a batch the vertices depend on the transforms up to the batch node, so they wait for
    // updateTransform.
    if (_batchNode)
        setDirty(true);
    else
        setNodeSpaceVertices();
}

// Position, rotation and scale do not enter here, so moving an unbatched sprite leaves its
// vertices valid.
void Sprite::setNodeSpaceVertices()
{
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(Rect rect)
{
    const float f = scaleFactor();
    rect = Rect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f);
    Texture2D* texture = shownTexture();
    if (!texture)
        return;
    const float W = static_cast<float>(texture->getPixelsWide());
    const float H = static_cast<float>(texture->getPixelsHigh());

    float left, right, top, bottom;
    // A rotated region lies on its side in the texture, so width and height trade places: the rect
    // above gives right 0.5 and bottom 0.5. The sprite's x axis then runs along the texture's
    // vertical one, which is why a flip in x swaps top and bottom.
    if (_rectRotated) {
        left = rect.origin.x / W;
        right = (rect.origin.x + rect.size.height) / W;
        top = rect.origin.y / H;
        bottom = (rect.origin.y + rect.size.width) / H;
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        left = rect.origin.x / W;
        right = (rect.origin.x + rect.size.width) / W;
        top = rect.origin.y / H;
        bottom = (rect.origin.y + rect.size.height) / H;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        // Vertices grow upward while top is the smaller texture coordinate, so the lower corners
        // take bottom.
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setFlippedX(bool flippedX)
{
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    // A flip changes both the texture coordinates and the sign of the trim offset, so the whole
    // rect is applied again with its present values.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame)
{
    // Nothing to show for a missing frame: the sprite keeps what it had.
    if (!newFrame)
        return;
    // The old frame is let go once this sprite is done with itself.
    KtReleaseLast<SpriteFrame> swap(_spriteFrame, newFrame);
    // The offset has to be stored before setTextureRect, which places the trimmed rect with it.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    // Comes before the rect, whose coordinates are fractions of the new texture's size.
    if (texture != _texture)
        setTexture(texture);
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    // An unknown animation or an index past its frames leaves the sprite as it is.
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation || frameIndex < 0 || frameIndex >= animation->getFrames().size())
        return;
    setSpriteFrame(animation->getFrames().at(frameIndex)->getSpriteFrame());
}

// Compares what is shown, not the frame object: two frames with equal rect, offset and texture
// name both match. Rotation and untrimmed size are not compared.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    Texture2D* frameTexture = frame->getTexture();
    Texture2D* texture = shownTexture();
    return frame->getRect().equals(_rect) && frameTexture && texture && frameTexture->getName() == texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

// Describes the present state instead of returning _spriteFrame, which may be null or outdated
// after a setTextureRect. Lengths are multiplied by the scale factor, the reverse of how a rect in
// pixels would be read back.
SpriteFrame* Sprite::getSpriteFrame() const
{
    const float f = scaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, Rect(_rect.origin.x * f, _rect.origin.y * f, _rect.size.width * f, _rect.size.height * f),
        _rectRotated, _unflippedOffsetPositionFromCenter * f, _contentSize * f);
}

void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Scales by opacity and cuts off the fraction: at opacity 128 a red of 200 becomes 200 * 128 /
    // 255 = 100.39, stored as 100.
    if (_opacityModifyRGB) {
        const float alpha = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * alpha);
        color.g = static_cast<uint8_t>(color.g * alpha);
        color.b = static_cast<uint8_t>(color.b * alpha);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    if (_batchNode) {
        // With a slot in the atlas the quad is copied there at once. At -1 there is no slot yet,
        // so the dirty bit leaves the upload to updateTransform.
        if (_atlasIndex != -1)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        else
            setDirty(true);
    }
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    // The stored colours depend on the mode, so they are computed anew.
    updateColor();
}

void Sprite::markTransformDirty()
{
    // A set recursive bit means the subtree was marked already, so repeated moves before the next
    // updateTransform cost one test.
    if (recursiveDirty())
        return;
    setMoveBit(kRecursiveDirtyBit, true);
    setDirty(true);
    if (!_children.empty())
        setDirtyRecursively(true);
}

// Children that are not sprites are passed over, together with whatever hangs below them.
void Sprite::setDirtyRecursively(bool value)
{
    setMoveBit(kRecursiveDirtyBit, value);
    setDirty(value);
    for (Node* child : _children) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

// Like the other transform setters here, this lets Node store the value and then marks the quad,
// since a batched quad has the transform baked into its vertices.
void Sprite::setPosition(const Vec2& position)
{
    Node::setPosition(position);
    markTransformDirty();
}

void Sprite::setPosition(float x, float y)
{
    assignPosition(x, y);
    markTransformDirty();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    markTransformDirty();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    markTransformDirty();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    markTransformDirty();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    markTransformDirty();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markTransformDirty();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markTransformDirty();
}

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    markTransformDirty();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    markTransformDirty();
}

void Sprite::setSkewX(float sx)
{
    Node::setSkewX(sx);
    markTransformDirty();
}

void Sprite::setSkewY(float sy)
{
    Node::setSkewY(sy);
    markTransformDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchor)
{
    Node::setAnchorPoint(anchor);
    markTransformDirty();
}

// Visibility counts as a transform change because updateTransform hides a batched sprite, and its
// sprite children, by collapsing their quads.
void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    markTransformDirty();
}

void Sprite::ignoreAnchorPointForPosition(bool value)
{
    Node::ignoreAnchorPointForPosition(value);
}

// Joining a batch does not assign an atlas index; that comes through setAtlasIndex. On leaving,
// the vertices are still in batch space and must be rewritten for drawing alone.
void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode)
{
    _batchNode = spriteBatchNode;
    if (_batchNode) {
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
        return;
    }
    _atlasIndex = -1;
    _textureAtlas = nullptr;
    setMoveBit(kRecursiveDirtyBit, false);
    setDirty(false);
    setNodeSpaceVertices();
}

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (!acceptsChild(this, child, "Sprite::addChild"))
        return;
    if (_batchNode) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        // Only sprites can live in a batch.
        if (!sprite)
            return;
        // Non-sprites have been dropped by now, before either the batch or Node knows of them.
        _batchNode->appendChild(sprite);
        if (!_childrenNeedSort)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!acceptsChild(this, child, "Sprite::addChild"))
        return;
    // Same batch steps as in the tag overload; a change to one belongs in both.
    if (_batchNode) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (!sprite)
            return;
        _batchNode->appendChild(sprite);
        if (!_childrenNeedSort)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    if (!isChildOf(this, child, "Sprite::reorderChild"))
        return;
    // Skipped when a sort is already pending on this sprite.
    if (_batchNode && !_childrenNeedSort) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    if (_batchNode) {
        // The batch lets go of the sprite while it is still a child here. A null child fails the
        // cast and goes straight on to Node.
        if (Sprite* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::onChildDetached(Node* child)
{
    Node::onChildDetached(child);
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    // Tests the child's own batch pointer, not this sprite's, so it also catches a child still
    // batched when this sprite is not.
    if (sprite && sprite->_batchNode)
        sprite->_batchNode->removeSpriteFromAtlas(sprite);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_batchNode) {
        // The loop relies on removeSpriteFromAtlas leaving _children unchanged.
        for (Node* child : _children) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(child))
                _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

// Flags every sprite from here up to the batch node. sortAllChildren stops at a sprite without the
// flag, so a gap in this chain would leave a deeper change unsorted.
void Sprite::setReorderChildDirtyRecursively()
{
    if (_childrenNeedSort)
        return;
    _childrenNeedSort = true;
    for (Node* node = _parent; node && node != _batchNode; node = node->getParent()) {
        Sprite* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::sortAllChildren()
{
    if (!_childrenNeedSort)
        return;
    // std::sort promises no order for elements that compare equal, so the order of siblings rests
    // wholly on nodeComparisonLess.
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    // In a batch the sort goes on down the tree; outside one, each child is left to its own call.
    if (_batchNode) {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _childrenNeedSort = false;
}

// Rebuilds a dirty batched quad in the batch node's space. It reads the parent sprite's matrix and
// hidden flag, so the parent must have been updated first.
void Sprite::updateTransform()
{
    if (isDirty()) {
        Sprite* parentSprite = _parent != _batchNode ? dynamic_cast<Sprite*>(_parent) : nullptr;
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            // A quad with all corners in one point draws nothing yet keeps its atlas slot.
            // _shouldBeHidden hands the state down to the children.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // A direct child of the batch node is already in batch space after its own transform;
            // deeper ones chain through the parent's matrix.
            if (!_parent || _parent == _batchNode || !parentSprite)
                _transformToBatch = getNodeToParentTransform();
            else
                Mat4::multiply(parentSprite->_transformToBatch, getNodeToParentTransform(), &_transformToBatch);

            const float* m = _transformToBatch.m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float z = _positionZ;
            // Applies the x and y part of the column-major matrix; z is the node's own. With scale
            // 2 and translation (100, 50), the corner (10, 20) lands at (120, 90).
            auto at = [&](float x, float y) {
                return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
            };
            _quad.bl.vertices = at(x1, y1);
            _quad.br.vertices = at(x2, y1);
            _quad.tr.vertices = at(x2, y2);
            _quad.tl.vertices = at(x1, y2);
        }
        if (_textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        // Cleared once the quad is written, so the next change marks the subtree again.
        setMoveBit(kRecursiveDirtyBit, false);
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    queueQuadCommand(renderer, transform, flags);
}

std::string Sprite::getDescription() const
{
    Texture2D* texture = shownTexture();
    // The fixed text takes 31 characters and two ints at most 11 each, so 96 leaves room to spare.
    // A missing texture prints as 0.
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture ? static_cast<int>(texture->getName()) : 0);
    return buffer;
}

} // namespace kite
