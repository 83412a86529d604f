/*
 * Draws a picture cut into nine slices, or as one plain sprite when slicing is off. The create and
 * init overloads funnel into the long updateWithSprite, which records where the picture lies in
 * its texture and has createSlicedSprites cut that area into up to nine sprites. Cutting happens
 * at once, but layout waits: a size change sets a dirty flag, and visit places the slices just
 * before drawing. The slices live in _protectedChildren, apart from _children, so lifecycle,
 * colour, opacity and camera calls are forwarded to them by hand.
 */
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "math/AffineTransform.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"

namespace kite::ui {

namespace {

// The overlap of two rects; an empty overlap keeps the larger origins and a size of 0.
Rect clipTo(const Rect& cell, const Rect& region)
{
    const float x = std::max(cell.origin.x, region.origin.x);
    const float y = std::max(cell.origin.y, region.origin.y);
    const float right = std::min(cell.getMaxX(), region.getMaxX());
    const float top = std::min(cell.getMaxY(), region.getMaxY());
    return Rect(x, y, std::max(0.f, right - x), std::max(0.f, top - y));
}

// Stretch of one axis; a centre of 0 on that axis has nothing to stretch.
float stretchScale(float sizable, float centre)
{
    return centre != 0.f ? sizable / centre : 0.f;
}

} // namespace

// The member initialisers have already run here, so the setAnchorPoint override finds a null image
// and changes the node's own anchor alone.
Scale9Sprite::Scale9Sprite()
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// The named slice pointers hold references of their own besides the list, so both the slots and
// _protectedChildren have to be emptied.
Scale9Sprite::~Scale9Sprite()
{
    cleanupSlicedSprites();
    ktRetainAssign(_scale9Image, static_cast<Sprite*>(nullptr));
    _protectedChildren.clear();
}

Scale9Sprite* Scale9Sprite::create()
{
    return ktCreate(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(),
                    [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(),
                    [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(),
                    [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(),
                    [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    return ktCreate(new (std::nothrow) Scale9Sprite(),
                    [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    Scale9Sprite* made = ktCreate(new (std::nothrow) Scale9Sprite(),
                                  [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (!made)
        log("Could not allocate Scale9Sprite()");
    return made;
}

bool Scale9Sprite::init()
{
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return initWithFile(file, rect, Rect::ZERO);
}

// The argument order tells the two Rect overloads apart: a Rect before the file name holds cap
// insets, a Rect after it is a texture region. Rect::ZERO as the region selects the whole texture.
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    // Rect, rotation, trim offset and untrimmed size all come from the frame, because the slices
    // are cut straight from the texture and must repeat the frame's placement there.
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
        return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // No trimming is assumed: the offset is zero and the original size equals the rect. A rect of
    // Rect::ZERO also gives a zero original size, and updateWithSprite replaces both with the
    // texture's size.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    // An image that cannot be used leaves an empty node, not a failed one.
    if (sprite)
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // The batch node only supplies its texture; neither the image nor the slices are added to the
    // batch.
    Texture2D* texture = batchNode ? batchNode->getTexture() : nullptr;
    // The image shows the rect only, so that nine-slicing off draws the same region as the slices.
    Sprite* sprite = rect.equals(Rect::ZERO) ? Sprite::createWithTexture(texture)
                                             : Sprite::createWithTexture(texture, rect, rotated);
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// The copy takes over the picture's region, rotation, offset and original size, and uses the given
// insets instead of this sprite's. Content size, scale and flips are not carried over. Without an
// image the copy starts out empty.
Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const
{
    // An image of its own: a later image change of the copy must not change this one's.
    Sprite* image = _scale9Image ? Sprite::createWithSpriteFrame(_scale9Image->getSpriteFrame()) : nullptr;
    return ktCreate(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        return s->init(image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    });
}

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    applyBlendFunc();
}

// Premultiplied texels already have their colour multiplied by alpha, so fading has to scale RGB
// as well as alpha; that is why the blend function and the opacity mode change together. A null
// texture counts as not premultiplied.
void Scale9Sprite::updateBlendFunc(Texture2D* texture)
{
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// Slots are null for empty cells and while nine-slicing is off, so each one is tested. The image
// is included too, which keeps its blending right when it is drawn in place of the slices.
void Scale9Sprite::applyBlendFunc()
{
    Sprite* const pieces[] = {_scale9Image,  _topLeftSprite, _topSprite,        _topRightSprite, _leftSprite,
                              _centerSprite, _rightSprite,   _bottomLeftSprite, _bottomSprite,   _bottomRightSprite};
    for (Sprite* piece : pieces) {
        if (piece)
            piece->setBlendFunc(_blendFunc);
    }
}

// Gives back the references held by the slot pointers. The slices are still in _protectedChildren
// afterwards, so callers clear that list right after this call.
void Scale9Sprite::cleanupSlicedSprites()
{
    Sprite** const slots[] = {&_topLeftSprite, &_topSprite,        &_topRightSprite, &_leftSprite,       &_centerSprite,
                              &_rightSprite,   &_bottomLeftSprite, &_bottomSprite,   &_bottomRightSprite};
    for (Sprite** slot : slots) {
        // Slices are not in _children, so a running slice has to be told here that it leaves the
        // scene before it is dropped.
        if (*slot && (*slot)->isRunning())
            (*slot)->onExit();
        ktRetainAssign(*slot, static_cast<Sprite*>(nullptr));
    }
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

// Every change of picture or insets ends here. The order matters: old slices go first, then the
// image and the geometry fields are set, then new slices are cut from those fields, and blending,
// size and colour are applied last because they need the finished slices. Returns false when there
// is no image with a frame to cut from.
bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    // createSlicedSprites assigns the slot pointers plainly, so references to the old slices would
    // be lost if they were not released first.
    cleanupSlicedSprites();
    _protectedChildren.clear();

    if (sprite) {
        updateBlendFunc(sprite->getTexture());
        SpriteFrame* frame = sprite->getSpriteFrame();
        if (!frame)
            return false;
        // The first sprite becomes the image; later ones only lend their frame, so the pointer
        // returned by getSprite stays the same object. setCapInsets and setScale9Enabled pass the
        // image itself, and then neither branch runs.
        if (!_scale9Image)
            ktRetainAssign(_scale9Image, sprite);
        else if (_scale9Image != sprite)
            _scale9Image->setSpriteFrame(frame);
    } else {
        // A null sprite keeps the present image, if there is one, and rebuilds from it with the
        // geometry given.
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
    if (!_scale9Image || !_scale9Image->getSpriteFrame())
        return false;

    Rect rect = textureRect;
    // Rect::ZERO stands for the whole texture. The size test below depends on this running first:
    // a zero original size then picks up the resolved rect's size.
    if (rect.equals(Rect::ZERO)) {
        Texture2D* texture = _scale9Image->getTexture();
        const Size textureSize = texture ? texture->getContentSize() : Size::ZERO;
        rect = Rect(0, 0, textureSize.width, textureSize.height);
    }
    Size size = originalSize;
    if (size.equals(Size::ZERO))
        size = rect.size;

    _spriteRect = rect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    // Two copies are kept because createSlicedSprites overwrites the internal one with default
    // thirds when it is zero, while _capInsets stays as the caller gave it.
    _capInsetsInternal = capInsets;
    _capInsets = capInsets;

    if (_scale9Enabled)
        createSlicedSprites();
    applyBlendFunc();
    // The content size goes back to the original size on each update, so a caller that wants to
    // keep a stretched size must save it and set it again, as setCapInsets does. The call also
    // marks the layout dirty for the new slices.
    setContentSize(size);

    if (_spritesGenerated) {
        // Pushes the node's colour and opacity into the new slices.
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

// Returns null for a cell without area, which happens with a zero inset or when trimming removed
// the whole cell; code using the slots has to accept null. The rect carries the unrotated width
// and height even for a rotated frame, and the rotated flag tells the sprite how to read them.
Sprite* Scale9Sprite::makeSlice(const Rect& textureRect)
{
    if (textureRect.size.width <= 0 || textureRect.size.height <= 0)
        return nullptr;
    Sprite* slice = Sprite::createWithTexture(_scale9Image->getTexture(), textureRect, _spriteFrameRotated);
    if (!slice)
        return nullptr;
    // This reference belongs to the slot pointer that receives the result, and
    // cleanupSlicedSprites gives it back.
    slice->retain();
    _protectedChildren.pushBack(slice);
    _reorderProtectedChildDirty = true;
    return slice;
}

// Works in three stages: lay the grid out in the coordinates of the untrimmed picture with y
// running down, clip the cells to the part that exists in the texture, then move them to their
// texture position. Sizes from before the clipping are kept for updatePositions. It reads the
// geometry fields, so updateWithSprite must have set them.
void Scale9Sprite::createSlicedSprites()
{
    const float width = _originalSize.width;
    const float height = _originalSize.height;
    const Rect& r = _spriteRect;

    // Margins the trimming cut off. Frame offsets count y upward: the bottom margin follows it, and
    // the top margin, which the unrotated cells start from, is what is left.
    const float left = std::ceil(_offset.x + (width - r.size.width) * 0.5f);
    const float bottom = std::ceil(_offset.y + (height - r.size.height) * 0.5f);
    // With a 32 x 32 original, a 28 x 26 rect and an offset of (1, -1), left is ceil(1 + 2) = 3,
    // bottom is ceil(-1 + 3) = 2 and top is 32 - 26 - 2 = 4.
    const float top = height - r.size.height - bottom;

    // Without insets the picture is cut into equal thirds: 30 x 30 gives the centre Rect(10, 10,
    // 10, 10).
    if (_capInsetsInternal.equals(Rect::ZERO))
        _capInsetsInternal = Rect(width / 3, height / 3, width / 3, height / 3);

    // Where the untrimmed picture would lie in the texture. With margins left 3 and top 4, a rect
    // at (100, 50) gives the origin (97, 46). In a rotated frame the picture's bottom faces the
    // texture's left side and its left edge faces the texture's origin in y, so bottom and left
    // take the places of left and top.
    const Rect original = _spriteFrameRotated ? Rect(r.origin.x - bottom, r.origin.y - left, width, height)
                                              : Rect(r.origin.x - left, r.origin.y - top, width, height);

    const Rect& c = _capInsetsInternal;
    const float leftW = c.origin.x;
    const float centreW = c.size.width;
    // What the left and centre columns leave over: width 32 with a centre at 10 that is 12 wide
    // leaves 10 for the right column. The bottom row is found the same way.
    const float rightW = original.size.width - (leftW + centreW);
    const float topH = c.origin.y;
    const float centreH = c.size.height;
    const float bottomH = original.size.height - (topH + centreH);

    // The stored pixels, in the same picture coordinates as the cells.
    const Rect trimmed(left, top, r.size.width, r.size.height);

    enum
    {
        TL,
        T,
        TR,
        L,
        C,
        R,
        BL,
        B,
        BR,
        kCells
    };
    Rect cells[kCells] = {
        Rect(0, 0, leftW, topH),
        Rect(leftW, 0, centreW, topH),
        Rect(leftW + centreW, 0, rightW, topH),
        Rect(0, topH, leftW, centreH),
        Rect(leftW, topH, centreW, centreH),
        Rect(leftW + centreW, topH, rightW, centreH),
        Rect(0, topH + centreH, leftW, bottomH),
        Rect(leftW, topH + centreH, centreW, bottomH),
        Rect(leftW + centreW, topH + centreH, rightW, bottomH),
    };
    // Layout needs the sizes with their transparent margins, so these three are copied before
    // clipping. Top left and bottom right give all four border widths, and the centre gives the
    // stretchable part.
    Rect unclipped[3] = {cells[TL], cells[C], cells[BR]};

    if (c.origin.x + c.size.width <= width || c.origin.y + c.size.height <= height) {
        // Keeps cells off texture area that the trimmed frame does not cover. With trimmed at (3,
        // 4), a corner Rect(0, 0, 10, 10) becomes Rect(3, 4, 7, 6).
        for (Rect& cell : cells)
            cell = clipTo(cell, trimmed);
    }

    if (!_spriteFrameRotated) {
        auto move = [&](Rect& cell) {
            cell.origin.x += original.origin.x;
            cell.origin.y += original.origin.y;
        };
        for (Rect& cell : cells)
            move(cell);
        for (Rect& cell : unclipped)
            move(cell);
    } else {
        // A quarter turn maps a picture point (x, y) to (height - y, x) from the original's
        // origin. With a height of 32 and an origin of (0, 0), the cell Rect(0, 0, 10, 8) covers x
        // 24 to 32 in the texture, so its new origin is (24, 0).
        AffineTransform t = AffineTransform::IDENTITY;
        t = AffineTransformTranslate(t, original.size.height + original.origin.x, original.origin.y);
        t = AffineTransformRotate(t, 1.57079637050628662109375f);
        auto turn = [&](Rect& cell) {
            const Rect box = RectApplyAffineTransform(cell, t);
            // Only the origin is taken. The turned box has width and height swapped, while
            // makeSlice and the sizes saved below expect them unrotated.
            cell.origin = box.origin;
        };
        for (Rect& cell : cells)
            turn(cell);
        for (Rect& cell : unclipped)
            turn(cell);
    }

    _topLeftSize = unclipped[0].size;
    _centerSize = unclipped[1].size;
    _bottomRightSize = unclipped[2].size;

    const Rect& cc = cells[C];
    const Rect& oc = unclipped[1];
    if (!_spriteFrameRotated) {
        // How far clipping moved the middle of the centre cell, with y negated because texture
        // rows run down and node y runs up. A centre spanning 2 to 30 on both axes, clipped to
        // 3..30 across and 4..30 down, moves its middle from 16 to 16.5 and from 16 to 17, giving
        // (0.5, -1).
        _centerOffset = Vec2(cc.origin.x + cc.size.width / 2 - (oc.origin.x + oc.size.width / 2),
                             oc.origin.y + oc.size.height / 2 - (cc.origin.y + cc.size.height / 2));
    } else {
        // In the turned texture a cell's height lies along x and its width along y, so the halves
        // are swapped. Texture x then grows towards the picture's top and texture y towards its
        // right, hence the swap and the sign in the result.
        const float dx = cc.origin.x + cc.size.height / 2 - (oc.origin.x + oc.size.height / 2);
        const float dy = oc.origin.y + oc.size.width / 2 - (cc.origin.y + cc.size.width / 2);
        _centerOffset = Vec2(-dy, dx);
    }

    _centerSprite = makeSlice(cells[C]);
    _topSprite = makeSlice(cells[T]);
    _bottomSprite = makeSlice(cells[B]);
    _leftSprite = makeSlice(cells[L]);
    _rightSprite = makeSlice(cells[R]);
    _topLeftSprite = makeSlice(cells[TL]);
    _topRightSprite = makeSlice(cells[TR]);
    _bottomLeftSprite = makeSlice(cells[BL]);
    _bottomRightSprite = makeSlice(cells[BR]);
}

// Corners keep their size and the centre takes the rest. With borders of 10, a centre of 20 and a
// content width of 100, the middle has 80 to fill and hScale is 4. The sizes used are the
// unclipped ones, so trimmed margins still take up their space.
void Scale9Sprite::updatePositions()
{
    const Size size = _contentSize;
    const float sizableW = size.width - _topLeftSize.width - _bottomRightSize.width;
    const float sizableH = size.height - _topLeftSize.height - _bottomRightSize.height;
    const float hScale = stretchScale(sizableW, _centerSize.width);
    const float vScale = stretchScale(sizableH, _centerSize.height);

    if (_centerSprite) {
        _centerSprite->setScaleX(hScale);
        _centerSprite->setScaleY(vScale);
    }

    const float rescaledW = _centerSize.width * hScale;
    const float rescaledH = _centerSize.height * vScale;
    const float leftW = _topLeftSize.width;
    const float bottomH = _bottomRightSize.height;
    // The centre offset is in unscaled pixels, so it stretches along with the centre. The top and
    // bottom edges share cx and the side edges share cy, which keeps them in line with a clipped
    // centre.
    const float cx = leftW + rescaledW / 2 + _centerOffset.x * hScale;
    const float cy = bottomH + rescaledH / 2 + _centerOffset.y * vScale;

    // Reports whether the slice exists, so that the edge slices are scaled only when they are
    // there.
    auto place = [](Sprite* slice, const Vec2& anchor, const Vec2& position) {
        if (!slice)
            return false;
        slice->setAnchorPoint(anchor);
        slice->setPosition(position);
        return true;
    };
    // Each corner is anchored at the point that touches the centre. A corner made smaller by
    // trimming therefore still meets its neighbours, and the gap falls on the outside.
    place(_bottomLeftSprite, Vec2(1, 1), Vec2(leftW, bottomH));
    place(_bottomRightSprite, Vec2(0, 1), Vec2(leftW + rescaledW, bottomH));
    place(_topLeftSprite, Vec2(1, 0), Vec2(leftW, bottomH + rescaledH));
    place(_topRightSprite, Vec2(0, 0), Vec2(leftW + rescaledW, bottomH + rescaledH));
    if (place(_leftSprite, Vec2(1, 0.5f), Vec2(leftW, cy)))
        _leftSprite->setScaleY(vScale);
    if (place(_rightSprite, Vec2(0, 0.5f), Vec2(leftW + rescaledW, cy)))
        _rightSprite->setScaleY(vScale);
    if (place(_topSprite, Vec2(0.5f, 0), Vec2(cx, bottomH + rescaledH)))
        _topSprite->setScaleX(hScale);
    if (place(_bottomSprite, Vec2(0.5f, 1), Vec2(cx, bottomH)))
        _bottomSprite->setScaleX(hScale);
    place(_centerSprite, Vec2(0.5f, 0.5f), Vec2(cx, cy));
}

// Puts the image's anchor at the same fraction of the content area. For a 100 x 40 node and an
// anchor of (0.5, 0.5), the position is (50, 20).
void Scale9Sprite::adjustScale9ImagePosition()
{
    if (!_scale9Image)
        return;
    const Vec2& anchor = _scale9Image->getAnchorPoint();
    _scale9Image->setPosition(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
}

void Scale9Sprite::sortAllProtectedChildren()
{
    // Several size or inset changes between two draws cost one layout, done here. The result only
    // depends on the current content size and the slice sizes, so the order of those changes does
    // not matter.
    if (_positionsAreDirty) {
        updatePositions();
        adjustScale9ImagePosition();
        _positionsAreDirty = false;
    }
    if (_reorderProtectedChildDirty) {
        std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _reorderProtectedChildDirty = false;
    }
}

// Draws from back to front: children with negative z, slices or image with negative z, the node
// itself, the remaining slices or image, then the remaining children. The children of this node
// with z 0 or more thus end up on top of the picture.
void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Returning before the push keeps matrix pushes and pops paired.
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    // The loops below stop at the first z order that is not negative, which is right only for
    // sorted lists. Sorting the protected children also brings the layout up to date.
    sortAllChildren();
    sortAllProtectedChildren();

    // Both indexes outlive their first loop: the second loops go on from where the first ones
    // stopped, so no child is drawn twice.
    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, _modelView, flags);
    }
    ssize_t j = 0;
    if (_scale9Enabled) {
        for (; j < _protectedChildren.size(); ++j) {
            Node* child = _protectedChildren.at(j);
            if (!child || child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, _modelView, flags);
        }
    } else if (_scale9Image && _scale9Image->getLocalZOrder() < 0) {
        _scale9Image->visit(renderer, _modelView, flags);
    }

    if (isVisitableByVisitingCamera())
        draw(renderer, _modelView, flags);

    if (_scale9Enabled) {
        for (; j < _protectedChildren.size(); ++j)
            _protectedChildren.at(j)->visit(renderer, _modelView, flags);
    } else if (_scale9Image && _scale9Image->getLocalZOrder() >= 0) {
        _scale9Image->visit(renderer, _modelView, flags);
    }
    for (; i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelView, flags);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return;
    // The image shows the frame only, so that nine-slicing off draws what the slices show.
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // Must follow updateWithSprite, because the right and bottom insets are measured against the
    // new original size.
    setInsetsFrom(capInsets);
}

// Turns a centre rect into four border widths. For a 30 x 30 original, Rect(8, 8, 12, 12) gives
// left 8, top 8, right 10 and bottom 10.
void Scale9Sprite::setInsetsFrom(const Rect& capInsets)
{
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

// Rebuilds the slices from the stored geometry with new insets. The content size is copied first
// and restored at the end, since updateWithSprite resets it to the original size.
void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    setInsetsFrom(capInsets);
    _capInsets = capInsets;
    setContentSize(contentSize);
}

// The reverse of setInsetsFrom: with an original width of 30, left 8 and right 10 give a centre 12
// wide. Four zero insets are passed on as Rect::ZERO, which createSlicedSprites reads as a request
// for equal thirds.
void Scale9Sprite::updateCapInsets()
{
    Rect insets;
    if (_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0) {
        insets = Rect::ZERO;
    } else {
        insets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom);
    }
    setCapInsets(insets);
}

// Each inset setter rebuilds all slices, so setCapInsets is the cheaper way to change several
// borders at once.
void Scale9Sprite::setInsetLeft(float insetLeft)
{
    _insetLeft = insetLeft;
    updateCapInsets();
}

void Scale9Sprite::setInsetTop(float insetTop)
{
    _insetTop = insetTop;
    updateCapInsets();
}

void Scale9Sprite::setInsetRight(float insetRight)
{
    _insetRight = insetRight;
    updateCapInsets();
}

void Scale9Sprite::setInsetBottom(float insetBottom)
{
    _insetBottom = insetBottom;
    updateCapInsets();
}

void Scale9Sprite::setPreferredSize(const Size& size)
{
    setContentSize(size);
    _preferredSize = size;
}

// Only flags the layout; the slices keep their old places until sortAllProtectedChildren runs.
void Scale9Sprite::setContentSize(const Size& contentSize)
{
    Node::setContentSize(contentSize);
    _positionsAreDirty = true;
}

// Switching off drops the slices and leaves visit to draw the image. Switching on cuts them again
// from the stored geometry and the caller's own insets, so the picture need not be supplied again.
void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    cleanupSlicedSprites();
    _protectedChildren.clear();
    markTransformDirty();
    if (_scale9Enabled && _scale9Image)
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    // The single image has to share the node's anchor to cover the same area. Slices are placed
    // from the content area's corner and do not depend on the anchor.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// The image gets the program even while the slices are drawn, so it matches when nine-slicing is
// switched off later.
void Scale9Sprite::setState(State state)
{
    const char* name = state == State::GRAY ? GLProgram::SHADER_NAME_POSITION_GRAYSCALE
                                            : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(name);
    if (_scale9Image)
        _scale9Image->setGLProgramState(programState);
    if (_scale9Enabled) {
        for (Node* slice : _protectedChildren)
            slice->setGLProgramState(programState);
    }
}

// The scale has to be read before the flag changes, because getScaleX uses the flag. From scale 2
// unflipped, the node stores -2 and getScaleX still returns 2; with the flag set first, the two
// signs would cancel and nothing would be mirrored.
void Scale9Sprite::setFlippedX(bool flippedX)
{
    const float scaleX = getScaleX();
    _flippedX = flippedX;
    setScaleX(scaleX);
}

void Scale9Sprite::setFlippedY(bool flippedY)
{
    const float scaleY = getScaleY();
    _flippedY = flippedY;
    setScaleY(scaleY);
}

// The flip lives in the sign of the node's stored scale, and getScaleX takes it out again, so
// callers see the scale they set.
void Scale9Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Scale9Sprite::getScaleX() const
{
    const float scaleX = Node::getScaleX();
    return _flippedX ? -scaleX : scaleX;
}

void Scale9Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Scale9Sprite::getScaleY() const
{
    const float scaleY = Node::getScaleY();
    return _flippedY ? -scaleY : scaleY;
}

void Scale9Sprite::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
    // Flips affect x and y only, so z goes straight to the node.
    Node::setScaleZ(scale);
}

void Scale9Sprite::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Node passes scene events to _children only, so the slices get this one and the four that follow
// from here.
void Scale9Sprite::onEnter()
{
    Node::onEnter();
    for (Node* slice : _protectedChildren)
        slice->onEnter();
}

void Scale9Sprite::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    for (Node* slice : _protectedChildren)
        slice->onEnterTransitionDidFinish();
}

void Scale9Sprite::onExit()
{
    Node::onExit();
    for (Node* slice : _protectedChildren)
        slice->onExit();
}

void Scale9Sprite::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    for (Node* slice : _protectedChildren)
        slice->onExitTransitionDidStart();
}

void Scale9Sprite::cleanup()
{
    Node::cleanup();
    for (Node* slice : _protectedChildren)
        slice->cleanup();
}

// Image and slices are this node's own picture and take the opacity unconditionally; real children
// take it only when cascading is on. Fractions are cut off: 128 under a parent of 128 gives 64.25,
// stored as 64.
void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = static_cast<uint8_t>(_opacity * parentOpacity / 255.0);
    updateColor();
    if (_scale9Image)
        _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    for (Node* slice : _protectedChildren)
        slice->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children)
            child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<uint8_t>(_color.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_color.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_color.b * parentColor.b / 255.0);
    updateColor();
    if (_scale9Image)
        _scale9Image->updateDisplayedColor(_displayedColor);
    for (Node* slice : _protectedChildren)
        slice->updateDisplayedColor(_displayedColor);
    if (_cascadeColorEnabled) {
        for (Node* child : _children)
            child->updateDisplayedColor(_displayedColor);
    }
}

// White is the neutral factor in updateDisplayedColor, so each part falls back to its own colour.
void Scale9Sprite::disableCascadeColor()
{
    for (Node* child : _children)
        child->updateDisplayedColor(Color3B::WHITE);
    for (Node* slice : _protectedChildren)
        slice->updateDisplayedColor(Color3B::WHITE);
    if (_scale9Image)
        _scale9Image->updateDisplayedColor(Color3B::WHITE);
}

// 255 is the neutral factor for opacity, just as white is for colour.
void Scale9Sprite::disableCascadeOpacity()
{
    _displayedOpacity = _opacity;
    for (Node* child : _children)
        child->updateDisplayedOpacity(255);
    for (Node* slice : _protectedChildren)
        slice->updateDisplayedOpacity(255);
}

void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_scale9Image)
        _scale9Image->setCameraMask(mask, applyChildren);
    // Slices are part of this node's picture, so they take the mask whatever applyChildren says.
    for (Node* slice : _protectedChildren)
        slice->setCameraMask(mask, true);
}

} // namespace kite::ui
