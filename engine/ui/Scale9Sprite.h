/*
 * Declares a node that shows one picture at varying sizes, either as nine slices or as a single
 * image. Callers supply a picture through create, init or setSpriteFrame, then adjust insets and
 * size; changing the insets cuts the slices again, while changing the size only marks the layout
 * for the next draw. The private state falls into three groups: where the picture lies in its
 * texture, the sprites cut from it, and the measurements that layout needs.
 */
#pragma once

#include <string>

#include "2d/BlendProtocol.h"
#include "2d/Node.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace kite {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

namespace ui {

// A nine-slice image: four cap insets cut the picture into a 3 x 3 grid, and a new size stretches
// only the middle row and column, so corners keep their pixels and borders stretch along one axis.
// With nine-slicing off the whole picture is drawn as one sprite.
class Scale9Sprite : public Node, public BlendProtocol
{
public:
    enum class State
    {
        NORMAL = 0,
        GRAY = 1
    };

    Scale9Sprite();
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    // With the Rect first it means cap insets; in the overload above, with the file first, it
    // means a texture region.
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // The other init overloads that take a sprite end here. It returns true even without a usable
    // picture, so success does not mean that there is something to draw.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // The default insets cut the frame into equal thirds. A null frame changes nothing.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    // Also performs the pending layout, so slice positions are current only after this has run;
    // visit calls it before drawing.
    virtual void sortAllProtectedChildren();

    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    // The rect is the stretchable centre, measured from the top left of the untrimmed picture. The
    // content size is kept.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float insetLeft);
    void setInsetTop(float insetTop);
    void setInsetRight(float insetRight);
    void setInsetBottom(float insetBottom);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setState(State state);
    // Hands out the node's own image without an added reference. It may be null.
    Sprite* getSprite() const { return _scale9Image; }

    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    // Reports the x scale alone, which differs from y after separate scales were set.
    float getScale() const override { return getScaleX(); }
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;

protected:
    ~Scale9Sprite() override;

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

private:
    void updateCapInsets();
    void updatePositions();
    void adjustScale9ImagePosition();
    void createSlicedSprites();
    void cleanupSlicedSprites();
    void applyBlendFunc();
    void updateBlendFunc(Texture2D* texture);
    Sprite* makeSlice(const Rect& textureRect);
    void setInsetsFrom(const Rect& capInsets);

    // False until the first successful updateWithSprite; later updates push the node's colour and
    // opacity into the new slices.
    bool _spritesGenerated = false;
    // The trimmed picture's place in the texture, with width and height as they are before any
    // rotation.
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    // The insets actually used for cutting: _capInsets, or equal thirds when those are zero.
    Rect _capInsetsInternal;
    bool _positionsAreDirty = true;
    // Holds the picture's texture and frame for cutting, and is drawn itself only while
    // nine-slicing is off.
    Sprite* _scale9Image = nullptr;
    // Each slice pointer holds its own reference and is null when its cell is empty or
    // nine-slicing is off.
    Sprite* _topLeftSprite = nullptr;
    Sprite* _topSprite = nullptr;
    Sprite* _topRightSprite = nullptr;
    Sprite* _leftSprite = nullptr;
    Sprite* _centerSprite = nullptr;
    Sprite* _rightSprite = nullptr;
    Sprite* _bottomLeftSprite = nullptr;
    Sprite* _bottomSprite = nullptr;
    Sprite* _bottomRightSprite = nullptr;
    bool _scale9Enabled = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // These three sizes are taken before trimming is applied, so that layout keeps room for
    // transparent margins.
    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    // Shift of the centre slice caused by trimming, in unscaled pixels with y up.
    Vec2 _centerOffset;
    // The picture's size with its trimmed margins; insets are measured against it.
    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    // Border widths matching the centre rect last given to setCapInsets or setSpriteFrame;
    // changing one recomputes that rect.
    float _insetLeft = 0.f;
    float _insetTop = 0.f;
    float _insetRight = 0.f;
    float _insetBottom = 0.f;
    // The slices, kept out of _children so that callers walking the node's children do not meet
    // them.
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
    // The flips are applied as a negative node scale, which the scale getters hide.
    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace ui
} // namespace kite
