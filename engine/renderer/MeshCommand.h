#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderHost.h"

namespace kite {

class GLProgramState;

// One indexed 3D mesh drawn from GL buffers its owner keeps, with its own cull and depth state, a tint,
// an optional skinning palette and the scene's lights. Neighbouring mesh commands of one material ID
// are drawn as a batch: preBatchDraw once, batchDraw for each, postBatchDraw at the end; one that skips
// batching is drawn alone with execute. Main (GL) thread only.
class MeshCommand : public RenderCommand
{
public:
    // What the lighting needs of one light: type 0 directional, 1 point, 2 spot, 3 ambient; position and
    // direction in world space.
    using LightSource = kite::LightSource;

    MeshCommand();
    // Releases the vertex array object.
    ~MeshCommand() override;

    // The program state is not retained; the buffers are GL names the owner keeps.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              uint32_t vertexBuffer, uint32_t indexBuffer, uint32_t primitive, uint32_t indexFormat, int64_t indexCount,
              const Mat4& modelViewTransform, uint32_t flags);

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(uint32_t cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // Rows of four floats, not owned; uploaded as "u_matrixPalette".
    void setMatrixPalette(const float* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
    void setLightMask(uint32_t lightmask) { _lightMask = lightmask; }

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    uint32_t getVAO() const { return _vao; }

    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    void execute();

    void buildVAO();
    void releaseVAO();

    // Sets the lighting uniforms of the program from these lights; those that are off or outside the
    // light mask do not count.
    void setLightUniforms(const std::vector<LightSource>& lights);
    // Zeroes the shared light arrays, sized to the maxima the shaders are built for.
    static void resetLightUniformValues();

protected:
    void genMaterialID();
    void applyRenderState();
    void restoreRenderState();
    void setColorAndPalette();
    void applySceneLights();
    void draw();

    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType;
    Vec4 _displayColor = Vec4(1.f, 1.f, 1.f, 1.f);
    const float* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialID = 0;
    uint32_t _vao = 0;
    uint32_t _vertexBuffer = 0;
    uint32_t _indexBuffer = 0;
    uint32_t _primitive = 0;
    uint32_t _indexFormat = 0;
    int64_t _indexCount = 0;

    bool _cullFaceEnabled = false;
    uint32_t _cullFace = 0x0405; // GL_BACK
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;

    bool _renderStateCullFaceEnabled = false;
    bool _renderStateDepthTest = false;
    bool _renderStateDepthWrite = false;
    uint32_t _renderStateCullFace = 0;

    Mat4 _mv;
    uint32_t _lightMask = 0;
};

} // namespace kite
