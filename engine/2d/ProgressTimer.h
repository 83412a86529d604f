#pragma once

#include "2d/Node.h"
#include "base/Types.h"
#include "renderer/CustomCommand.h"

namespace kite {

class Sprite;

// Shows part of a sprite by a percentage: a pie sweeping around a centre point (radial) or a
// rectangle growing from a point (bar). It builds its own small vertex list from the sprite's quad
// and draws it with the sprite's texture, blending and colour.
class ProgressTimer : public Node
{
public:
    enum class Type
    {
        RADIAL = 0,
        BAR = 1,
    };

    static ProgressTimer* create(Sprite* sp);

    bool initWithSprite(Sprite* sp);

    Type getType() const { return _type; }
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to [0, 100]; a new value rebuilds the vertex list.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);

    // Radial: the centre of the sweep; bar: where the bar grows from. Each coordinate in [0, 1].
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return _midpoint; }
    // Bar: how much each axis takes part in the growth (0 keeps it full, 1 grows it fully).
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    Vec2 getBarChangeRate() const { return _barChangeRate; }

    // Radial: sweep counter-clockwise; bar: show the outside of the rectangle instead.
    void setReverseProgress(bool reverse);
    void setReverseDirection(bool value);
    bool isReverseDirection() const { return _reverseDirection; }

    // The vertex list drawn (null until the first percentage change).
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }
    int getVertexCount() const { return _vertexDataCount; }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;

protected:
    ProgressTimer() = default;
    ~ProgressTimer() override;

    void updateColor() override;
    void onDraw(const Mat4& transform, uint32_t flags);
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    void updateProgress();
    void updateBar();
    void updateRadial();
    Vec2 boundaryTexCoord(char index) const;
    void freeVertexData();

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
    // Set when the shape's fixed vertices no longer match the midpoint or direction.
    bool _vertexShapeDirty = false;
};

} // namespace kite
