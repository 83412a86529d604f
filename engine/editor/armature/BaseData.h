#pragma once

#include "base/Ref.h"
#include "base/Types.h"

namespace studio {

// A decomposed pose: bone setup poses, key frames, skin transforms and the runtime's scratch poses.
// Angles are radians; skewX = θ with skewY = −θ is a plain rotation by θ.
class BaseData : public kite::Ref
{
public:
    static BaseData* create();

    BaseData() = default;
    ~BaseData() override = default;
    BaseData(const BaseData&) = delete;
    BaseData& operator=(const BaseData&) = delete;

    // Every BaseData field.
    virtual void copy(const BaseData* other);
    // This record becomes to − from. With limit each skew difference takes the shorter way round.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const kite::Color4B& color);
    virtual kite::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Full turns a rotation tween ending on this record adds.
    float extraTurns = 0.0f;
    bool hasColor = false;
    // Differences may be negative, hence ints.
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

} // namespace studio
