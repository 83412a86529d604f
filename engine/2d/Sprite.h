#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/TextureProtocol.h"
#include "base/Types.h"
#include "math/Mat4.h"
#include "math/Rect.h"
#include "renderer/QuadCommand.h"

namespace kite {

class SpriteBatchNode;
class SpriteFrame;
class TextureAtlas;

// A textured rectangle. It draws itself with one quad command, or, while inside a sprite batch node, keeps
// its quad in the batch's atlas and lets the batch draw it.
class Sprite : public Node, public TextureProtocol
{
public:
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Sprite();
    ~Sprite() override;

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }

    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    virtual bool isDirty() const { return (_subclassMoveBits & kDirtyBit) != 0; }
    virtual void setDirty(bool dirty) { setMoveBit(kDirtyBit, dirty); }

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    virtual void setTextureCoords(Rect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    V3F_C4B_T2F_Quad getQuad() const { return _quad; }
    // Whether the last culling test found the sprite on screen.
    bool isInsideBounds() const { return _insideBounds; }

protected:
    // A sprite that left still batched (batched while it was leaving, or added during a remove-all)
    // leaves its batch too: nothing may list it once it is out of the tree.
    void onChildDetached(Node* child) override;
    void updateColor() override;

private:
    // The quad needs rebuilding: for this sprite, and for it and its subtree. Kept in the node's bits next to
    // the position, which every move writes anyway.
    static constexpr uint8_t kDirtyBit = 1;
    static constexpr uint8_t kRecursiveDirtyBit = 2;
    void setMoveBit(uint8_t bit, bool value)
    {
        _subclassMoveBits = static_cast<uint8_t>(value ? (_subclassMoveBits | bit) : (_subclassMoveBits & ~bit));
    }
    bool recursiveDirty() const { return (_subclassMoveBits & kRecursiveDirtyBit) != 0; }

    // Marks the sprite (and its subtree) for a quad rebuild after a transform change.
    void markTransformDirty();
    // The body of draw; inline (SpriteDraw.h) in the visit of plain sprites, which calls it without the
    // virtual call.
    inline void queueQuadCommand(Renderer* renderer, const Mat4& transform, uint32_t flags);
    friend class Node;
    // Writes the node-space vertices from the offset position and the rect.
    void setNodeSpaceVertices();
    inline Texture2D* shownTexture() const;

    // What a move, the visit and the renderer touch every frame comes first, next to the node's own
    // first lines; the quad last among them, right after the command that points at it.
    SpriteBatchNode* _batchNode = nullptr;
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    QuadCommand _quadCommand;
    V3F_C4B_T2F_Quad _quad;
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = -1;
    SpriteFrame* _spriteFrame = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    // Only inside a sprite batch node; last, away from what every frame reads.
    Mat4 _transformToBatch;
};

} // namespace kite
