#pragma once

#include <cstdint>

#include "base/Types.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kite {

class GLProgramState;

// Quads that the renderer copies into its shared buffer, transformed on the CPU, and draws together
// with neighbouring quads of the same material. The texture is given by its GL name.
class QuadCommand : public RenderCommand
{
public:
    QuadCommand();
    ~QuadCommand() override = default;

    // The quads are the caller's and must stay valid until the frame is drawn.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, int64_t quadCount, const Mat4& modelViewTransform, uint32_t flags);

    // Binds the texture, sets the blend factors and applies the program state.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int64_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    int64_t _quadsCount = 0;
    Mat4 _mv;
};

// Stores a command's material and answers whether it changed (its id then needs recomputing).
inline bool ktAdoptMaterial(uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
                            uint32_t& storedTextureID, GLProgramState*& storedState, BlendFunc& storedBlend)
{
    if (storedTextureID == textureID && storedBlend.src == blendType.src && storedBlend.dst == blendType.dst &&
        storedState == glProgramState)
        return false;
    storedTextureID = textureID;
    storedBlend = blendType;
    storedState = glProgramState;
    return true;
}

// Inline: sprites set their command up every frame.
inline void QuadCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                              const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _quads = quads;
    _quadsCount = quadCount;
    _mv = modelViewTransform;

    if (ktAdoptMaterial(textureID, glProgramState, blendType, _textureID, _glProgramState, _blendType))
        generateMaterialID();
}

// The material id of a program, texture and blend: equal inputs give equal ids, whatever the kind of
// command; 0 when the program state holds uniform values of its own (such commands never merge).
uint32_t ktMaterialID(const GLProgramState* glProgramState, uint32_t textureID, const BlendFunc& blendType);

// Binds a command's texture and blend and applies its program state with the model-view matrix.
void ktUseMaterial(uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType, const Mat4& mv);

} // namespace kite
