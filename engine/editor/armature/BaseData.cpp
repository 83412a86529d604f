/*
 * Copies poses, takes their differences and converts their colours. The subtract method writes the
 * step from one pose to another into this object: plain differences first, then the optional skew
 * wrap, then extra turns. It leaves zOrder and extraTurns as they were.
 */
#include "editor/armature/BaseData.h"

#include <cstdint>
#include <new>

namespace studio {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr float kTwoPi = 6.2831855f;

// One wrap each way, so a tween between the two poses turns the shorter way.
float wrapOnce(float angle)
{
    // A skew of 4.0 becomes about -2.28. An angle of 10.0 becomes about 3.72 and stays there,
    // since each test runs once.
    if (angle > kPi)
        angle -= kTwoPi;
    if (angle < -kPi)
        angle += kTwoPi;
    return angle;
}
} // namespace

BaseData* BaseData::create()
{
    return kite::ktCreate(new (std::nothrow) BaseData());
}

void BaseData::copy(const BaseData* other)
{
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    extraTurns = other->extraTurns;
    hasColor = other->hasColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::subtract(BaseData* from, BaseData* to, bool limit)
{
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // The object's own flag counts too, so a reused one keeps computing colour differences once it
    // has had any.
    if (hasColor || from->hasColor || to->hasColor) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        hasColor = true;
    } else {
        a = r = g = b = 0;
        hasColor = false;
    }

    if (limit) {
        skewX = wrapOnce(skewX);
        skewY = wrapOnce(skewY);
    }

    // After the wrap, so the turns asked for are never wrapped away.
    if (to->extraTurns != 0.0f) {
        // One extra turn adds 2 pi to skewX and takes 2 pi from skewY.
        const double turns = static_cast<double>(to->extraTurns) * kPi * 2.0;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const kite::Color4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

kite::Color4B BaseData::getColor()
{
    // The casts don't clamp, so channels must already lie within 0 to 255.
    return kite::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                         static_cast<uint8_t>(a));
}

} // namespace studio
