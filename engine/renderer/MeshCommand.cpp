/*
 * Draws one indexed mesh from its owner's GL buffers, in a batch or alone. init stores the inputs
 * and hashes the ones a batch shares into the material id. In a batch, the shared bindings are
 * made once and batchDraw adds the state, uniforms and lights of its own mesh; execute does all of
 * it in one call. The cull and depth state found is saved in the command so that it can be put
 * back. Light values pass through file-wide arrays that are cleared before they are refilled.
 */
#include "renderer/MeshCommand.h"

#include <GLES2/gl2.h>
#include <xxhash.h>

#include "base/Configuration.h"
#include "renderer/RenderHost.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {

namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "light arrays go to GL as packed floats");

// The uniform arrays of every mesh's lighting, shared by all mesh commands.
std::vector<Vec3> s_dirLightUniformColorValues;
std::vector<Vec3> s_dirLightUniformDirValues;
std::vector<Vec3> s_pointLightUniformColorValues;
std::vector<Vec3> s_pointLightUniformPositionValues;
std::vector<float> s_pointLightUniformRangeInverseValues;
std::vector<Vec3> s_spotLightUniformColorValues;
std::vector<Vec3> s_spotLightUniformPositionValues;
std::vector<Vec3> s_spotLightUniformDirValues;
std::vector<float> s_spotLightUniformInnerAngleCosValues;
std::vector<float> s_spotLightUniformOuterAngleCosValues;
std::vector<float> s_spotLightUniformRangeInverseValues;

// These numbers are compared with LightSource::type, so the two must be changed together.
enum LightType
{
    kDirectional = 0,
    kPoint = 1,
    kSpot = 2,
    kAmbient = 3,
};

// A negative maximum counts as zero; cast to size_t as it is, it would ask for a huge vector.
template <typename T> void resetTo(std::vector<T>& values, int count)
{
    values.assign(static_cast<size_t>(count > 0 ? count : 0), T());
}

// Passes the vector as one run of floats from the first x, so 4 lights are 12 floats but a count
// of 4. An empty vector has no element 0, so callers check the size first.
void setVec3Array(GLProgram* program, const char* name, const std::vector<Vec3>& values)
{
    program->setUniformLocationWith3fv(program->getUniformLocationForName(name), &values[0].x,
                                       static_cast<unsigned int>(values.size()));
}

void setFloatArray(GLProgram* program, const char* name, const std::vector<float>& values)
{
    program->setUniformLocationWith1fv(program->getUniformLocationForName(name), values.data(),
                                       static_cast<unsigned int>(values.size()));
}

} // namespace

MeshCommand::MeshCommand() : _blendType(BlendFunc::DISABLE)
{
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand()
{
    releaseVAO();
}

void MeshCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, uint32_t vertexBuffer, uint32_t indexBuffer, uint32_t primitive,
                       uint32_t indexFormat, int64_t indexCount, const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = modelViewTransform;
    // Comes last because it hashes the program, texture, blending and buffers stored above.
    genMaterialID();
}

void MeshCommand::genMaterialID()
{
    // Commands of one batch share what preBatchDraw binds: program, texture, blend and buffers.
    const GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    // Matrix, tint, palette, cull and depth state are left out because batchDraw applies them per
    // command. Six 32-bit values leave no padding, so the 24 hashed bytes depend on these values
    // alone.
    const uint32_t key[6] = {
        program ? program->getProgram() : 0u, _textureID, _blendType.src, _blendType.dst, _vertexBuffer, _indexBuffer};
    _materialID = XXH32(key, sizeof(key), 0);
}

// Saves the cull and depth state it finds, then sets the command's own. The saved copy lives in
// this object, so restoreRenderState has to run on the same command, with no cull setter called in
// between.
void MeshCommand::applyRenderState()
{
    _renderStateCullFaceEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    _renderStateDepthTest = GL::isDepthTestEnabled();
    _renderStateDepthWrite = GL::isDepthWriteEnabled();
    GLint cullFace = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    _renderStateCullFace = static_cast<uint32_t>(cullFace);

    if (_cullFaceEnabled != _renderStateCullFaceEnabled) {
        if (_cullFaceEnabled)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
    }
    if (_cullFace != _renderStateCullFace)
        glCullFace(_cullFace);
    GL::enableDepthTest(_depthTestEnabled);
    GL::depthMask(_depthWriteEnabled);
}

void MeshCommand::restoreRenderState()
{
    // Repeats the comparison of applyRenderState to learn what it changed: wanted on but found off
    // means it enabled culling, so culling is disabled again.
    if (_cullFaceEnabled != _renderStateCullFaceEnabled) {
        if (_renderStateCullFaceEnabled)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
    }
    if (_cullFace != _renderStateCullFace)
        glCullFace(_renderStateCullFace);
    GL::enableDepthTest(_renderStateDepthTest);
    GL::depthMask(_renderStateDepthWrite);
}

// Records attributes and index buffer in a new vertex array object, which later batches bind by
// one name. An existing one is released first, or its name would be lost.
void MeshCommand::buildVAO()
{
    releaseVAO();
    if (!_glProgramState)
        return;
    GLExtensions::genVertexArrays(1, &_vao);
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Bit i stands for attribute i: flags of 5 enable attributes 0 and 2.
    for (GLuint i = 0; i < 32; ++i) {
        if (flags & (1u << i))
            glEnableVertexAttribArray(i);
    }
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The vertex array object is unbound before the element buffer because it records that
    // binding; clearing the buffer first would leave it without indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    if (_vao) {
        GLExtensions::deleteVertexArrays(1, &_vao);
        _vao = 0;
        GL::bindVAO(0);
    }
}

void MeshCommand::preBatchDraw()
{
    if (!_glProgramState)
        return;
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Built at the first batch rather than in init, then reused while _vao is set.
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0)
        buildVAO();
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::setColorAndPalette()
{
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPalette && _matrixPaletteSize != 0) {
        const float* palette = _matrixPalette;
        const int rows = _matrixPaletteSize;
        // The callback holds a copy of the pointer, not of the rows, so the palette must still
        // exist when it runs. A row is a vec4: 6 rows upload 24 floats.
        _glProgramState->setUniformCallback("u_matrixPalette", [palette, rows](GLProgram*, Uniform* uniform) {
            glUniform4fv(uniform->location, rows, palette);
        });
    }
}

void MeshCommand::draw()
{
    // Null means offset 0 in the bound element buffer, so the index buffer or the vertex array
    // object must be bound before this.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (RenderHost* host = RenderHost::peek()) {
        if (Renderer* renderer = host->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(_indexCount);
        }
    }
}

// The order matters: the program becomes current before uniforms are sent, and the lights follow
// applyUniforms because, on a mesh without normals, they replace the u_color set from the plain
// tint.
void MeshCommand::batchDraw()
{
    if (!_glProgramState)
        return;
    applyRenderState();
    setColorAndPalette();
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();
    applySceneLights();
    draw();
}

void MeshCommand::postBatchDraw()
{
    restoreRenderState();
    // The vertex array object carries its own element buffer binding, so unbinding it is enough;
    // without one, both buffers are cleared by hand.
    if (_vao) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// Binds the buffers directly, even if a vertex array object was built. The vertex buffer goes
// first, since attribute pointers refer to the array buffer bound when they are set.
void MeshCommand::execute()
{
    if (!_glProgramState)
        return;
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    setColorAndPalette();
    _glProgramState->apply(_mv);
    applySceneLights();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    draw();
    restoreRenderState();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::applySceneLights()
{
    static std::vector<LightSource> lights;
    if (RenderHost* host = RenderHost::peek())
        host->gatherLights(lights);
    else
        lights.clear();
    // With no lights at all the uniforms stay as applied, so a mesh without normals shows its full
    // display colour rather than black.
    if (!lights.empty())
        setLightUniforms(lights);
}

void MeshCommand::resetLightUniformValues()
{
    Configuration* conf = Configuration::getInstance();
    const int maxDirLight = conf->getMaxSupportDirLightInShader();
    const int maxPointLight = conf->getMaxSupportPointLightInShader();
    const int maxSpotLight = conf->getMaxSupportSpotLightInShader();
    // Clears what the previous mesh left in the shared arrays; a slot that gets no light this time
    // then goes out with zero colour.
    resetTo(s_dirLightUniformColorValues, maxDirLight);
    resetTo(s_dirLightUniformDirValues, maxDirLight);
    resetTo(s_pointLightUniformColorValues, maxPointLight);
    resetTo(s_pointLightUniformPositionValues, maxPointLight);
    resetTo(s_pointLightUniformRangeInverseValues, maxPointLight);
    resetTo(s_spotLightUniformColorValues, maxSpotLight);
    resetTo(s_spotLightUniformPositionValues, maxSpotLight);
    resetTo(s_spotLightUniformDirValues, maxSpotLight);
    resetTo(s_spotLightUniformInnerAngleCosValues, maxSpotLight);
    resetTo(s_spotLightUniformOuterAngleCosValues, maxSpotLight);
    resetTo(s_spotLightUniformRangeInverseValues, maxSpotLight);
}

// Chooses by the vertex attributes: with normals it fills and uploads the light arrays, without
// them it folds ambient light into the tint.
void MeshCommand::setLightUniforms(const std::vector<LightSource>& lights)
{
    GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    if (!program)
        return;
    // The mask starts at 0, which matches no light, so setLightMask must be called before a light
    // counts; a mask of 6 accepts lights flagged 2 or 4.
    auto used = [this](const LightSource& light) { return light.enabled && (light.lightFlag & _lightMask) != 0; };

    if (_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) {
        resetLightUniformValues();
        const size_t maxDirLight = s_dirLightUniformColorValues.size();
        const size_t maxPointLight = s_pointLightUniformColorValues.size();
        const size_t maxSpotLight = s_spotLightUniformColorValues.size();
        size_t dirCount = 0;
        size_t pointCount = 0;
        size_t spotCount = 0;
        Vec3 ambient(0.f, 0.f, 0.f);
        // Lights fill the slots in list order, and those past the maximum of their kind are
        // dropped: with a maximum of 1, a second point light has no effect.
        for (const LightSource& light : lights) {
            if (!used(light))
                continue;
            // Scales 0..255 to 0..1 and applies the intensity: red 255 at intensity 0.5 gives 0.5.
            const Vec3 color(light.color.r / 255.f * light.intensity, light.color.g / 255.f * light.intensity,
                             light.color.b / 255.f * light.intensity);
            switch (light.type) {
            case kDirectional:
                if (dirCount < maxDirLight) {
                    Vec3 direction = light.direction;
                    direction.normalize();
                    s_dirLightUniformColorValues[dirCount] = color;
                    s_dirLightUniformDirValues[dirCount] = direction;
                    ++dirCount;
                }
                break;
            case kPoint:
                if (pointCount < maxPointLight) {
                    s_pointLightUniformColorValues[pointCount] = color;
                    s_pointLightUniformPositionValues[pointCount] = light.position;
                    s_pointLightUniformRangeInverseValues[pointCount] = 1.f / light.range;
                    ++pointCount;
                }
                break;
            case kSpot:
                if (spotCount < maxSpotLight) {
                    Vec3 direction = light.direction;
                    direction.normalize();
                    s_spotLightUniformColorValues[spotCount] = color;
                    s_spotLightUniformPositionValues[spotCount] = light.position;
                    s_spotLightUniformDirValues[spotCount] = direction;
                    s_spotLightUniformInnerAngleCosValues[spotCount] = light.cosInnerAngle;
                    s_spotLightUniformOuterAngleCosValues[spotCount] = light.cosOuterAngle;
                    s_spotLightUniformRangeInverseValues[spotCount] = 1.f / light.range;
                    ++spotCount;
                }
                break;
            case kAmbient:
                // Ambient lights take no slot; they add up in one colour without a limit on their
                // number.
                ambient += color;
                break;
            default:
                break;
            }
        }

        // Arrays go out at full length, not at the number of lights found, so zeroed slots
        // overwrite older uniform values.
        if (maxDirLight > 0) {
            setVec3Array(program, "u_DirLightSourceColor", s_dirLightUniformColorValues);
            setVec3Array(program, "u_DirLightSourceDirection", s_dirLightUniformDirValues);
        }
        if (maxPointLight > 0) {
            setVec3Array(program, "u_PointLightSourceColor", s_pointLightUniformColorValues);
            setVec3Array(program, "u_PointLightSourcePosition", s_pointLightUniformPositionValues);
            setFloatArray(program, "u_PointLightSourceRangeInverse", s_pointLightUniformRangeInverseValues);
        }
        if (maxSpotLight > 0) {
            setVec3Array(program, "u_SpotLightSourceColor", s_spotLightUniformColorValues);
            setVec3Array(program, "u_SpotLightSourcePosition", s_spotLightUniformPositionValues);
            setVec3Array(program, "u_SpotLightSourceDirection", s_spotLightUniformDirValues);
            setFloatArray(program, "u_SpotLightSourceInnerAngleCos", s_spotLightUniformInnerAngleCosValues);
            setFloatArray(program, "u_SpotLightSourceOuterAngleCos", s_spotLightUniformOuterAngleCosValues);
            setFloatArray(program, "u_SpotLightSourceRangeInverse", s_spotLightUniformRangeInverseValues);
        }
        program->setUniformLocationWith3f(program->getUniformLocationForName("u_AmbientLightSourceColor"), ambient.x,
                                          ambient.y, ambient.z);
    } else {
        // Without normals only ambient light tints the mesh; with lights but none ambient it is black.
        Vec3 ambient(0.f, 0.f, 0.f);
        bool found = false;
        for (const LightSource& light : lights) {
            if (!used(light) || light.type != kAmbient)
                continue;
            // Sums in 0..255 units and divides once below: red 51 at intensity 1 and red 102 at
            // 0.5 give 102, then 0.4, and a display red of 0.5 becomes 0.2.
            ambient +=
                Vec3(light.color.r * light.intensity, light.color.g * light.intensity, light.color.b * light.intensity);
            found = true;
        }
        if (found)
            ambient = Vec3(ambient.x / 255.f, ambient.y / 255.f, ambient.z / 255.f);
        // Alpha is passed on unlit, so light does not change the transparency.
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), _displayColor.x * ambient.x,
                                          _displayColor.y * ambient.y, _displayColor.z * ambient.z, _displayColor.w);
    }
}

} // namespace kite
