/*
 * Computes a colour for each corner of the rectangle so that the fill runs from a start to an end
 * colour along a vector. Initialisation and the setters store their value and then reach
 * updateColor, which does all the blending; drawing is inherited and just reads the resulting
 * corner colours.
 */
#include "2d/LayerGradient.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace kite {

LayerGradient* LayerGradient::create()
{
    return ktCreate(new (std::nothrow) LayerGradient(), [&](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    // With (0, -1) the corners at full height get the start colour and those at y = 0 the end
    // colour.
    return create(start, end, Vec2(0, -1));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& v)
{
    return ktCreate(new (std::nothrow) LayerGradient(),
                    [&](LayerGradient* layer) { layer->initWithColor(start, end, v); });
}

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0, -1));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& v)
{
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = v;
    _compressedInterpolation = true;
    // Comes last because the base init calls updateColor, which reads the fields set above. Start
    // alpha is already in _startOpacity, so the node gets 255; passing start.a would apply it
    // twice.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

void LayerGradient::updateColor()
{
    LayerColor::updateColor();
    const float h = _alongVector.length();
    // A zero vector has no direction and would divide by zero, so the solid fill from the base
    // class stays.
    if (h == 0)
        return;
    const float c = std::sqrt(2.0f);
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Stretches u until |u.x| + |u.y| equals c, so the corners reach both pure colours. For
        // (0, -1) the weights become 0 and 1; unstretched they would be about 0.15 and 0.85.
        const float scale = c / (std::fabs(u.x) + std::fabs(u.y));
        u = u * scale;
    }
    // The node's opacity scales both ends: at 128, a start opacity of 255 gives an alpha of about
    // 0.5.
    const float f = _displayedOpacity / 255.0f;
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * f / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f, _endOpacity * f / 255.0f);
    // Share of the start colour at each corner, in _squareVertices order: 1 is pure start, 0 pure
    // end.
    const float t[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c), (c + u.x - u.y) / (2.0f * c),
                        (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i) {
        _squareColors[i] = Color4F(E.r + (S.r - E.r) * t[i], E.g + (S.g - E.g) * t[i], E.b + (S.b - E.b) * t[i],
                                   E.a + (S.a - E.a) * t[i]);
    }
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity)
{
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& v)
{
    _alongVector = v;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress)
{
    _compressedInterpolation = compress;
    updateColor();
}

std::string LayerGradient::getDescription() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "<LayerGradient | Tag = %d>", _tag);
    return buffer;
}

} // namespace kite
