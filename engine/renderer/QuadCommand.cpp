/*
 * Derives an id from a command's material and binds that material for drawing. The work is done in
 * free functions, to which the QuadCommand methods pass the command's own fields.
 */
#include "renderer/QuadCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace kite {

uint32_t ktMaterialID(const GLProgramState* glProgramState, uint32_t textureID, const BlendFunc& blendType)
{
    // Its uniforms could differ from a neighbour's, so the command must be drawn on its own.
    if (glProgramState && glProgramState->getUniformCount() > 0)
        return 0;
    const GLProgram* program = glProgramState ? glProgramState->getGLProgram() : nullptr;
    // The matrix is not in the key, so commands that differ in transform alone get the same id.
    const uint32_t key[4] = {program ? program->getProgram() : 0u, textureID, blendType.src, blendType.dst};
    return XXH32(key, sizeof(key), 0);
}

QuadCommand::QuadCommand() : _blendType(BlendFunc::DISABLE)
{
    _type = Type::QUAD_COMMAND;
}

void ktUseMaterial(uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType, const Mat4& mv)
{
    GL::bindTexture2D(textureID);
    GL::blendFunc(blendType.src, blendType.dst);
    if (glProgramState)
        glProgramState->apply(mv);
}

// The id is a snapshot: it has to be generated again after the program state, texture or blending
// changes.
void QuadCommand::generateMaterialID()
{
    _materialID = ktMaterialID(_glProgramState, _textureID, _blendType);
}

void QuadCommand::useMaterial() const
{
    ktUseMaterial(_textureID, _glProgramState, _blendType, _mv);
}

} // namespace kite
