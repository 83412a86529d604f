#pragma once

#include <cstdint>

#include "base/Types.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace kite {

class GLProgramState;

// Indexed triangles that the renderer copies into its shared buffers, transformed on the CPU, and
// draws together with neighbouring triangles of the same material.
class TrianglesCommand : public RenderCommand
{
public:
    // The caller's arrays; they must stay valid until the frame is drawn.
    struct Triangles
    {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int64_t vertCount = 0;
        int64_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override = default;

    // An index count that is not a multiple of 3 is lowered to one: the last indices are not drawn.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& modelViewTransform, uint32_t flags);

    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    const Triangles& getTriangles() const { return _triangles; }
    int64_t getVertexCount() const { return _triangles.vertCount; }
    int64_t getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType;
    Triangles _triangles;
    Mat4 _mv;
};

} // namespace kite
