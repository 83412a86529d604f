#pragma once

#include <cstdint>

#include "base/Types.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kite {

class GLProgramState;
class Primitive;

// Draws a primitive whose buffers its owner keeps on the GPU. Never batched.
class PrimitiveCommand : public RenderCommand
{
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override = default;

    // The program state and the primitive are not retained; they must live until the frame is drawn.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              Primitive* primitive, const Mat4& modelViewTransform, uint32_t flags);
    void execute() const;

    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

protected:
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType;
    Primitive* _primitive = nullptr;
    Mat4 _mv;
};

} // namespace kite
