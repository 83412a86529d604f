/*
 * Holds one draw's triangle arrays, material and transform for the renderer. init must run before
 * the getters or useMaterial give anything useful, and it can run again to refill the same
 * command.
 */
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
    // With 10 indices, 10 % 3 is 1, so 9 remain, three whole triangles.
    if (_triangles.indexCount % 3 != 0)
        _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = modelViewTransform;

    // When ktAdoptMaterial returns false, the material ID from the previous init stays.
    if (ktAdoptMaterial(textureID, glProgramState, blendType, _textureID, _glProgramState, _blendType))
        generateMaterialID();
}

void TrianglesCommand::generateMaterialID()
{
    _materialID = ktMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    ktUseMaterial(_textureID, _glProgramState, _blendType, _mv);
}

} // namespace kite
