/*
 * Keeps shader programs by key and builds the built-in ones from a table of vertex and fragment
 * sources. A built-in key waits in _unbuilt with its type number until getGLProgram first asks for
 * it; the built program then sits in _programs, which holds one reference per entry. Building on
 * demand, building all at once and rebuilding after a lost context share loadDefaultGLProgram,
 * which assembles the sources, compiles, links and looks up the uniforms. That step changes the
 * current GL program, so getGLProgram puts the caller's back.
 */
#include "renderer/GLProgramCache.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <new>

#include "base/Configuration.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderHost.h"
#include "renderer/Shaders.h"

namespace kite {

namespace {

// The values index kBuiltIns, so an entry added or moved here has to be added or moved at the same
// place in the table.
enum
{
    kShaderType_PositionTextureColor = 0,
    kShaderType_PositionTextureColor_noMVP,
    kShaderType_PositionTextureColorAlphaTest,
    kShaderType_PositionTextureColorAlphaTestNoMV,
    kShaderType_PositionColor,
    kShaderType_PositionColorTextureAsPointsize,
    kShaderType_PositionColor_noMVP,
    kShaderType_PositionTexture,
    kShaderType_PositionTexture_uColor,
    kShaderType_PositionTextureA8Color,
    kShaderType_Position_uColor,
    kShaderType_PositionLengthTexureColor,
    kShaderType_LabelDistanceFieldNormal,
    kShaderType_LabelDistanceFieldGlow,
    kShaderType_UIGrayScale,
    kShaderType_LabelNormal,
    kShaderType_LabelOutline,
    kShaderType_3DPosition,
    kShaderType_3DPositionTex,
    kShaderType_3DSkinPositionTex,
    kShaderType_3DPositionNormal,
    kShaderType_3DPositionNormalTex,
    kShaderType_3DSkinPositionNormalTex,
    kShaderType_3DParticleTex,
    kShaderType_3DParticleColor,
    kShaderType_3DSkyBox,
    kShaderType_3DTerrain,
    // Not a type but their count, 27: it sizes the table and bounds the loops and the range check.
    kShaderType_MAX,
};

// Each member is the address of a string pointer, so a reader dereferences once to get the text,
// as in *kBuiltIns[type].key.
struct BuiltIn
{
    const char* const* key;
    const char* const* vertex;
    const char* const* fragment;
};

// Indexed by type; the pointers to the constants keep this table free of static initialisation order.
const BuiltIn kBuiltIns[kShaderType_MAX] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &ktPositionTextureColor_vert, &ktPositionTextureColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &ktPositionTextureColor_noMVP_vert,
     &ktPositionTextureColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &ktPositionTextureColor_vert,
     &ktPositionTextureColorAlphaTest_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &ktPositionTextureColor_noMVP_vert,
     &ktPositionTextureColorAlphaTest_frag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &ktPositionColor_vert, &ktPositionColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &ktPositionColorTexAsPointsize_vert, &ktPositionColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &ktPositionTextureColor_noMVP_vert, &ktPositionColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &ktPositionTexture_vert, &ktPositionTexture_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &ktPositionTexture_vert, &ktPositionTexture_uColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &ktPositionTextureColor_vert, &ktPositionTextureA8Color_frag},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &ktPosition_uColor_vert, &ktPosition_uColor_frag},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &ktPositionLengthTextureColor_vert,
     &ktPositionLengthTextureColor_frag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &ktPositionTextureColor_vert,
     &ktLabelDistanceFieldNormal_frag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &ktPositionTextureColor_vert, &ktLabelDistanceFieldGlow_frag},
    {&GLProgram::SHADER_NAME_POSITION_GRAYSCALE, &ktPositionTextureColor_noMVP_vert, &ktPositionGrayScale_frag},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &ktPositionTextureColor_vert, &ktLabelNormal_frag},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &ktPositionTextureColor_vert, &ktLabelOutline_frag},
    {&GLProgram::SHADER_3D_POSITION, &kt3DPosition_vert, &kt3DColor_frag},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &kt3DPosition_vert, &kt3DColorTexture_frag},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &kt3DSkinPosition_vert, &kt3DColorTexture_frag},
    {&GLProgram::SHADER_3D_POSITION_NORMAL, &kt3DPositionNormal_vert, &kt3DColorNormal_frag},
    {&GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &kt3DPositionNormal_vert, &kt3DColorNormalTexture_frag},
    {&GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &kt3DSkinPositionNormal_vert, &kt3DColorNormalTexture_frag},
    {&GLProgram::SHADER_3D_PARTICLE_TEXTURE, &kt3DParticle_vert, &kt3DParticleTexture_frag},
    {&GLProgram::SHADER_3D_PARTICLE_COLOR, &kt3DParticle_vert, &kt3DParticleColor_frag},
    {&GLProgram::SHADER_3D_SKYBOX, &kt3DSkybox_vert, &kt3DSkybox_frag},
    {&GLProgram::SHADER_3D_TERRAIN, &kt3DTerrain_vert, &kt3DTerrain_frag},
};

bool isLit(int type)
{
    return type == kShaderType_3DPositionNormal || type == kShaderType_3DPositionNormalTex ||
           type == kShaderType_3DSkinPositionNormalTex;
}

// The skinned type with normals is also lit, so its vertex source gets both the skinning and the
// light functions.
bool isSkinned(int type)
{
    return type == kShaderType_3DSkinPositionTex || type == kShaderType_3DSkinPositionNormalTex;
}

} // namespace

// The render host (the director) owns the cache: it goes with the director's reset and with the
// director.
GLProgramCache* GLProgramCache::getInstance()
{
    RenderHost* host = RenderHost::get();
    if (!host)
        return nullptr;
    if (!host->_programCache) {
        host->_programCache = new (std::nothrow) GLProgramCache();
        // Each built-in program is built when first asked for: most games use a few of them, and building
        // them all took a good part of the start.
        if (host->_programCache) {
            // Only keys and type numbers are stored here; no GL call is made until a program is
            // asked for.
            for (int type = 0; type < kShaderType_MAX; ++type)
                host->_programCache->_unbuilt.emplace(*kBuiltIns[type].key, type);
        }
    }
    return host->_programCache;
}

void GLProgramCache::destroyInstance()
{
    RenderHost* host = RenderHost::peek();
    if (host && host->_programCache) {
        // Gives up the reference from the allocation. With the pointer cleared, the next
        // getInstance starts a new cache with all built-in keys unbuilt.
        host->_programCache->release();
        host->_programCache = nullptr;
    }
}

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache()
{
    // Only the map's own reference goes; a program that a GLProgramState has retained lives on
    // with that state.
    for (auto& entry : _programs)
        entry.second->release();
    _programs.clear();
}

void GLProgramCache::loadDefaultGLPrograms()
{
    _unbuilt.clear();
    for (int i = 0; i < kShaderType_MAX; ++i) {
        // The particle colour program comes before the particle texture one.
        int type = i;
        // With i at 23 the type becomes 24, and with i at 24 it becomes 23; the rest pass through,
        // so each type is still built once.
        if (i == kShaderType_3DParticleTex)
            type = kShaderType_3DParticleColor;
        else if (i == kShaderType_3DParticleColor)
            type = kShaderType_3DParticleTex;

        auto* program = new (std::nothrow) GLProgram();
        if (!program)
            continue;
        loadDefaultGLProgram(program, type);
        // Whatever already stands under the key is replaced, a caller's own program included.
        // States that retained the old object keep drawing with it.
        auto it = _programs.find(*kBuiltIns[type].key);
        if (it != _programs.end())
            it->second->release();
        _programs[*kBuiltIns[type].key] = program; // the allocation's reference is the map's
    }
}

// GLSL needs macros and functions declared ahead of their use, so the pieces are joined in that
// order. For type 22, both lit and skinned, the vertex source is the light defines, the skinning
// functions, the light functions and then the shader itself; the fragment source is the defines,
// the light functions and the shader.
void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type)
{
    if (!program || type < 0 || type >= kShaderType_MAX)
        return;
    const BuiltIn& builtIn = kBuiltIns[type];

    std::string vertex;
    std::string fragment;
    if (isLit(type)) {
        const std::string lights = getShaderMacrosForLight();
        vertex = lights;
        fragment = lights + kt3DLight_frag_functions;
    }
    if (isSkinned(type))
        vertex += kt3DSkinning_functions;
    if (isLit(type))
        vertex += kt3DLight_vert_functions;
    vertex += *builtIn.vertex;
    fragment += *builtIn.fragment;

    bool built = program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    // An attribute binding takes effect at the next link, so this has to stand between compiling
    // and linking.
    if (built && type == kShaderType_Position_uColor)
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    built = built && program->link();
    if (!built)
        log("error: the built-in program \"%s\" could not be built; it draws nothing", *builtIn.key);
    // Uniform locations belong to one link, so they are looked up after it. This also makes the
    // program current.
    program->updateUniforms();
}

void GLProgramCache::reloadDefaultGLPrograms()
{
    for (int type = 0; type < kShaderType_MAX; ++type) {
        // One not built yet is built in the new context when first asked for.
        auto it = _programs.find(*kBuiltIns[type].key);
        if (it == _programs.end())
            continue;
        GLProgram* program = it->second;
        // The old GL names went with the lost context, so they are forgotten before building.
        // Keeping the same object keeps the pointers held by program states valid, and the new
        // link count tells those states to look up their uniforms and attributes again.
        program->reset();
        loadDefaultGLProgram(program, type);
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key)
{
    auto it = _programs.find(key);
    if (it != _programs.end())
        return it->second;
    auto unbuilt = _unbuilt.find(key);
    if (unbuilt == _unbuilt.end())
        return nullptr;
    // The type is copied out first because erasing invalidates the iterator.
    const int type = unbuilt->second;
    _unbuilt.erase(unbuilt);
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return nullptr;
    // Building uses the new program; the caller may be between using its own and drawing with it.
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    loadDefaultGLProgram(program, type);
    // With no program current before, inUse is 0 and that is what gets restored.
    GL::useProgram(static_cast<uint32_t>(inUse));
    _programs[key] = program; // the allocation's reference is the map's
    return program;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    // A program added under a built-in's key takes its place, built or not.
    _unbuilt.erase(key);
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // Adding the same program again must stop here: the map may hold its last reference, and
        // the release below would destroy it.
        if (it->second == program)
            return;
        it->second->release();
        _programs.erase(it);
    }
    // A null program just removes the key. Otherwise the map takes a reference of its own and the
    // caller keeps theirs.
    if (program) {
        program->retain();
        _programs[key] = program;
    }
}

std::string GLProgramCache::getShaderMacrosForLight() const
{
    Configuration* conf = Configuration::getInstance();
    // The fixed text is 98 characters and an int prints as at most 11, so the longest result is
    // 131 and fits. The newlines around each define keep it on a line of its own, as the
    // preprocessor requires.
    char text[256];
    std::snprintf(text, 255,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  conf->getMaxSupportDirLightInShader(), conf->getMaxSupportPointLightInShader(),
                  conf->getMaxSupportSpotLightInShader());
    return text;
}

} // namespace kite
