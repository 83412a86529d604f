/*
 * Keeps the geometry, colours and draw command of a coloured rectangle inside the node itself. The
 * size and colour hooks refresh the corner arrays, and draw and onDraw read them, so a subclass
 * can change the fill by overriding updateColor alone.
 */
#pragma once

#include "2d/BlendProtocol.h"
#include "2d/Layer.h"
#include "base/Types.h"
#include "math/Vec3.h"
#include "renderer/CustomCommand.h"

namespace kite {

// A layer filled with one colour, or (through subclasses) with a colour per corner.
class LayerColor : public Layer, public BlendProtocol
{
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    static LayerColor* create(const Color4B& color);

    LayerColor() = default;
    ~LayerColor() override = default;

    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    void changeWidthAndHeight(float w, float h);
    void changeWidth(float w);
    void changeHeight(float h);

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const Vec2* getCornerVertices() const { return _squareVertices; }
    const Color4F* getCornerColors() const { return _squareColors; }

protected:
    void updateColor() override;
    void onDraw(const Mat4& transform, uint32_t flags);

    // Holds until initWithColor runs, which switches to non-premultiplied blending.
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    // Same corner order as _squareVertices, with channels from 0 to 1.
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    // Rewritten by each draw and read by onDraw, so it has to stay valid until the command has
    // run.
    Vec3 _noMVPVertices[4];
};

} // namespace kite
