#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/TextureProtocol.h"
#include "base/Types.h"
#include "renderer/CustomCommand.h"

namespace kite {

class Texture2D;

// A fading ribbon behind a moving point. The node itself stays at the origin of its parent: its
// position setters move the head of the streak, and each frame the head is recorded as a new point
// while old points fade out and die.
class MotionStreak : public Node, public TextureProtocol
{
public:
    // Null only when the allocation fails.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // Sets the colour and recolours the recorded points, keeping their alpha.
    void tintWithColor(const Color3B& colors);
    // Forgets every point.
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool value) { _startingPositionInitialized = value; }

    unsigned int getMaxPoints() const { return _maxPoints; }
    unsigned int getPointCount() const { return _nuPoints; }
    float getMinSegmentSquared() const { return _minSeg; }
    const Vec2* getPointVertexes() const { return _pointVertexes; }
    const float* getPointStates() const { return _pointState; }
    const Vec2* getVertices() const { return _vertices; }
    const unsigned char* getColorPointer() const { return _colorPointer; }
    const Tex2F* getTexCoords() const { return _texCoords; }

    // Position: the head of the streak, in the parent's space.
    void setPosition(const Vec2& position) override;
    const Vec2& getPosition() const override { return _positionR; }
    void setPosition(float x, float y) override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }
    Vec3 getPosition3D() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    // The ribbon's alpha comes from the age of its points only.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t opacity) override { (void)opacity; }
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() const override { return false; }

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

protected:
    MotionStreak() = default;
    ~MotionStreak() override;

    void onDraw(const Mat4& transform, uint32_t flags);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.f;
    float _fadeDelta = 0.f;
    float _minSeg = 0.f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    unsigned char* _colorPointer = nullptr;
    Tex2F* _texCoords = nullptr;
    CustomCommand _customCommand;
};

} // namespace kite
