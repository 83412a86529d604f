/*
 * Draws one primitive by itself: init stores what the draw needs, and execute binds texture and
 * blending, applies the program state with the model view matrix, draws and adds to the renderer's
 * counters.
 */
#include "renderer/PrimitiveCommand.h"

#include "renderer/RenderHost.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"

namespace kite {

PrimitiveCommand::PrimitiveCommand() : _blendType(BlendFunc::DISABLE)
{
    _type = Type::PRIMITIVE_COMMAND;
}

void PrimitiveCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, Primitive* primitive, const Mat4& modelViewTransform,
                            uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _primitive = primitive;
    _mv = modelViewTransform;
    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
    }
}

void PrimitiveCommand::execute() const
{
    // Checked before GL is touched, so a command without a primitive changes no state.
    if (!_primitive)
        return;
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Without a program state the primitive is drawn with whichever program is current.
    if (_glProgramState)
        _glProgramState->apply(_mv);
    _primitive->draw();
    if (RenderHost* host = RenderHost::peek()) {
        if (Renderer* renderer = host->getRenderer()) {
            renderer->addDrawnBatches(1);
            // For an indexed primitive this adds the number of indices, so a shared vertex counts
            // repeatedly.
            renderer->addDrawnVertices(_primitive->getCount());
        }
    }
}

} // namespace kite
