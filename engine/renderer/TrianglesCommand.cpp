#include "renderer/TrianglesCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"

namespace kite {

TrianglesCommand::TrianglesCommand() : _blendType(BlendFunc::DISABLE)
{
    _type = Type::TRIANGLES_COMMAND;
}

void TrianglesCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& modelViewTransform,
                            uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _triangles = triangles;
    if (_triangles.indexCount % 3 != 0)
        _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = modelViewTransform;

    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID()
{
    _materialID = ktMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(_mv);
}

} // namespace kite
