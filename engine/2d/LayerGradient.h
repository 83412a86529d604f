/*
 * Adds an end colour, separate opacities for both ends and a direction to the solid rectangle.
 * Changing one of these recomputes the corner colours at once, while the start colour lives in the
 * node's own colour and goes through setColor.
 */
#pragma once

#include "2d/LayerColor.h"

namespace kite {

// A layer whose colour runs from the start colour (the node's own) to an end colour along a direction.
class LayerGradient : public LayerColor
{
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& v);

    bool init() override;
    // Hides the base class's initWithColor overloads when called on a LayerGradient.
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& v);

    const Color3B& getStartColor() const { return _color; }
    void setStartColor(const Color3B& color) { setColor(color); }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& v);
    const Vec2& getVector() const { return _alongVector; }
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    std::string getDescription() const override;

protected:
    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    // Multiplied with the node's displayed opacity, not a replacement for it.
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    // Points from start to end; its length is divided out, and a zero vector gives a solid fill.
    Vec2 _alongVector = Vec2(0, -1);
    bool _compressedInterpolation = true;
};

} // namespace kite
