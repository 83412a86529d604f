/*
 * Turns two shader texts into a GL program and feeds it uniforms. Compiling puts shared
 * declarations before each text, linking fixes the attribute locations and records the active
 * attributes and uniforms, and updateUniforms then looks up the built-in locations. The setters
 * pass each value through updateUniformLocation, which keeps the last bytes sent per location and
 * lets through just the changes. Since glUniform calls act on the current program, use must come
 * before the setters. setUniformsForBuiltins takes matrices and time from the RenderHost and sends
 * what the flags say the shaders read.
 */
#include "renderer/GLProgram.h"

#include "platform/FileUtils.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "renderer/RenderHost.h"
#include "base/Log.h"
#include "math/Mat4.h"
#include "renderer/GLStateCache.h"

namespace kite {

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* GLProgram::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* GLProgram::SHADER_3D_TERRAIN = "Shader3DTerrain";

const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

// KT_AmbientColor is not among the declarations put before each shader, so a shader that reads it
// declares it itself.
const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "KT_AmbientColor";
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "KT_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "KT_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "KT_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "KT_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "KT_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "KT_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "KT_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "KT_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "KT_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "KT_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "KT_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "KT_Texture3";
// Has no slot in updateUniforms, and its KT_ prefix keeps it out of _userUniforms: its location
// has to be asked for by name.
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "KT_alpha_value";

namespace {

const char* const kVertexPrecision = "precision highp float;\n precision highp int;\n";
// Must stand before the uniforms: GLSL ES gives fragment shader floats no default precision, so a
// vec4 declared earlier would not compile.
const char* const kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Each shader gets these, so its own text must not declare them again. One that is not read is not
// active after linking and its location is -1, which is how updateUniforms learns what is used.
const char* const kBuiltInUniforms = "uniform mat4 KT_PMatrix;\n"
                                     "uniform mat4 KT_MVMatrix;\n"
                                     "uniform mat4 KT_MVPMatrix;\n"
                                     "uniform mat3 KT_NormalMatrix;\n"
                                     "uniform vec4 KT_Time;\n"
                                     "uniform vec4 KT_SinTime;\n"
                                     "uniform vec4 KT_CosTime;\n"
                                     "uniform vec4 KT_Random01;\n"
                                     "uniform sampler2D KT_Texture0;\n"
                                     "uniform sampler2D KT_Texture1;\n"
                                     "uniform sampler2D KT_Texture2;\n"
                                     "uniform sampler2D KT_Texture3;\n"
                                     "//KT INCLUDES END\n"
                                     "\n";

// Splits uniforms in two: parseUniforms leaves names with this prefix out of _userUniforms and
// keeps the rest there.
constexpr const char* kBuiltInPrefix = "KT_";

std::string logForOpenGLProgram(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return std::string();
    // GL's length already counts the closing zero; the extra char leaves room for the one written
    // below whatever GL reports.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    text[static_cast<size_t>(written < 0 ? 0 : written)] = '\0';
    return text.data();
}

bool startsWithBuiltInPrefix(const char* name)
{
    return std::strncmp(name, kBuiltInPrefix, std::strlen(kBuiltInPrefix)) == 0;
}

} // namespace

std::string logForOpenGLShader(unsigned int shader)
{
    if (!shader)
        return std::string();
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1);
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    text[static_cast<size_t>(written < 0 ? 0 : written)] = '\0';
    return text.data();
}

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray)
{
    // The order matters: linking needs the attached shaders, and uniform locations exist once the
    // program is linked. A failed step returns false before updateUniforms runs.
    return ktCreate(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray) || !program->link())
            return false;
        program->updateUniforms();
        return true;
    });
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    return ktCreate(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        if (!program->initWithFilenames(vShaderFilename, fShaderFilename) || !program->link())
            return false;
        program->updateUniforms();
        return true;
    });
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    FileUtils* files = FileUtils::getInstance();
    std::string vertexSource = files->getStringFromFile(files->fullPathForFilename(vShaderFilename));
    std::string fragmentSource = files->getStringFromFile(files->fullPathForFilename(fShaderFilename));
    // c_str is not null even for an empty text, so unlike the byte array form with a null
    // argument, both stages are compiled here.
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

GLProgram::GLProgram() = default;

GLProgram::~GLProgram()
{
    // link has zeroed these if it got as far as linking; they are still set when compiling failed
    // or link was not called.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program)
        GL::deleteProgram(_program);
    clearHashUniforms();
}

// A null text leaves its stage out and is no error here. On a failed compile the names stay in the
// members: the shader's log can still be read and the destructor deletes them.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray)
{
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;

    if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray))
        return false;
    if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
        return false;

    if (_vertShader)
        glAttachShader(_program, _vertShader);
    if (_fragShader)
        glAttachShader(_program, _fragShader);
    // Cached values belong to the program they were sent to; kept, they would make the new one
    // miss a value that happens to be equal.
    clearHashUniforms();
    return true;
}

bool GLProgram::compileShader(unsigned int* shader, unsigned int type, const char* source)
{
    if (!source)
        return false;
    // GL joins the three pieces in this order, and the null lengths below tell it that each ends
    // at its zero. A #version line in source would come too late, since GLSL ES allows just
    // comments and white space before it.
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision, kBuiltInUniforms,
                               source};
    *shader = glCreateShader(type);
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        log("GLProgram: the %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
            logForOpenGLShader(*shader).c_str());
        return false;
    }
    return true;
}

// Gives the shared attribute names fixed locations, so that vertex data can be set up the same way
// whichever program is used. GL applies these bindings at the next link, so this must run before
// glLinkProgram; a name the shader lacks is allowed.
void GLProgram::bindPredefinedVertexAttribs()
{
    static const struct
    {
        const char* name;
        GLuint location;
    } attributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},     {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},   {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2}, {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : attributes)
        glBindAttribLocation(_program, attribute.location, attribute.name);
}

bool GLProgram::link()
{
    if (!_program)
        return false;
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    // Whatever the outcome, the attribute and uniform descriptions of the last link are gone.
    ++_linkCount;
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    if (linked) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        // A program that did not link must never be made current: drawing with it is an error.
        log("GLProgram: program %u does not link: %s", _program, logForOpenGLProgram(_program).c_str());
        _vertexAttribs.clear();
        _userUniforms.clear();
        GL::deleteProgram(_program);
        // With 0 here, updateUniforms sets each built-in location to -1 and another link returns
        // false at once.
        _program = 0;
    }

    // The linked code lives in the program. GL merely marks a shader that is still attached and
    // frees it when the program goes.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return linked;
}

void GLProgram::parseVertexAttribs()
{
    _vertexAttribs.clear();
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0)
        return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength < 1)
        return;
    // maxLength counts the closing zero: with "a_position" as the longest name it is 11, and the
    // name arrives with length 10.
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeAttributes; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, &length, &size, &type, name.data());
        name[static_cast<size_t>(length < 0 ? 0 : length)] = '\0';
        VertexAttrib attribute;
        attribute.name = name.data();
        attribute.size = size;
        attribute.type = type;
        // i numbers the active attributes and is not the location, which has to be asked for by
        // name.
        attribute.index = static_cast<unsigned int>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms()
{
    _userUniforms.clear();
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0)
        return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength < 1)
        return;
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeUniforms; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &size, &type, name.data());
        name[static_cast<size_t>(length < 0 ? 0 : length)] = '\0';
        if (startsWithBuiltInPrefix(name.data()))
            continue;
        // Arrays are reported by their first element ("u_colors[0]") but kept under their own name.
        if (maxLength > 3) {
            // The element count is still there in size. The shortest array name, such as "u[0]",
            // takes 5 chars with its zero, so the test above skips the search where no index can
            // fit.
            if (char* bracket = std::strrchr(name.data(), '['))
                *bracket = '\0';
        }
        Uniform uniform;
        uniform.name = name.data();
        uniform.size = size;
        uniform.type = type;
        // GL accepts an array's bare name and answers with the location of its first element.
        uniform.location = glGetUniformLocation(_program, name.data());
        glGetError(); // a lookup that failed must not be blamed on a later call
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms()
{
    // Slot i receives the location of names[i], so the list has to keep the order of the UNIFORM_
    // constants.
    static const char* const names[UNIFORM_MAX] = {
        UNIFORM_NAME_AMBIENT_COLOR, UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX, UNIFORM_NAME_MVP_MATRIX,
        UNIFORM_NAME_NORMAL_MATRIX, UNIFORM_NAME_TIME,     UNIFORM_NAME_SIN_TIME,  UNIFORM_NAME_COS_TIME,
        UNIFORM_NAME_RANDOM01,      UNIFORM_NAME_SAMPLER0, UNIFORM_NAME_SAMPLER1,  UNIFORM_NAME_SAMPLER2,
        UNIFORM_NAME_SAMPLER3,
    };
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtInUniforms[i] = _program ? glGetUniformLocation(_program, names[i]) : -1;

    // A location of -1 means the linked program does not read the uniform. The flags let
    // setUniformsForBuiltins skip the work for it, such as a matrix inversion for an unused
    // KT_NormalMatrix.
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One of the three is enough, since they are computed from the same time; those not read have
    // location -1 and are dropped by updateUniformLocation.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    if (!_program)
        return;
    // The samplers are set with glUniform1i, which acts on the current program; this program stays
    // current afterwards.
    use();
    // Sampler n reads texture unit n, KT_Texture2 unit 2 for instance. This relies on the four
    // sampler slots being consecutive.
    for (int i = 0; i < 4; ++i)
        setUniformLocationWith1i(_builtInUniforms[UNIFORM_SAMPLER0 + i], i);
}

void GLProgram::use()
{
    GL::useProgram(_program);
}

// Takes effect at the next link, which binds the predefined names again just before, so those
// cannot be moved from here.
void GLProgram::bindAttribLocation(const std::string& attributeName, unsigned int index) const
{
    glBindAttribLocation(_program, index, attributeName.c_str());
}

int GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return glGetAttribLocation(_program, attributeName.c_str());
}

int GLProgram::getUniformLocation(const std::string& attributeName) const
{
    return glGetUniformLocation(_program, attributeName.c_str());
}

int GLProgram::getUniformLocationForName(const char* name) const
{
    return name ? glGetUniformLocation(_program, name) : -1;
}

// The pointer leads into the map, which the next link clears; it must not be kept beyond that.
Uniform* GLProgram::getUniform(const std::string& name)
{
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

int GLProgram::getBuiltInUniformLocation(int slot) const
{
    return slot >= 0 && slot < UNIFORM_MAX ? _builtInUniforms[slot] : -1;
}

// Answers whether the value has to be sent, and remembers it if so. A negative location answers
// false, so the setters may be called for uniforms the program does not read.
bool GLProgram::updateUniformLocation(int location, const void* data, unsigned int bytes)
{
    if (location < 0)
        return false;
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        // At least 1 byte is asked for, as malloc(0) may return null, which would look like a
        // failure. If memory is short, the value is sent without being remembered.
        void* copy = std::malloc(bytes ? bytes : 1);
        if (copy) {
            std::memcpy(copy, data, bytes);
            _hashForUniforms.emplace(location, CachedValue{copy, bytes});
        }
        return true;
    }
    CachedValue& cached = it->second;
    // Comparing the leading bytes is enough: after two floats {1, 2}, a call with just {1} changes
    // nothing in GL, where the second element is still 2.
    if (cached.size >= bytes && std::memcmp(cached.bytes, data, bytes) == 0)
        return false;
    // The entry grows but does not shrink. A shorter value overwrites its front and leaves the
    // rest, matching what GL does with the array's later elements.
    if (cached.size < bytes) {
        void* grown = std::realloc(cached.bytes, bytes);
        // A failed realloc leaves the old block in place, so it still has to be freed.
        if (!grown) {
            // Without room to remember it the value is simply sent every time.
            std::free(cached.bytes);
            _hashForUniforms.erase(it);
            return true;
        }
        cached.bytes = grown;
        cached.size = bytes;
    }
    std::memcpy(cached.bytes, data, bytes);
    return true;
}

// Must follow use. Without it the value would reach another program while being remembered for
// this one, and the next equal call would be skipped.
void GLProgram::setUniformLocationWith1i(int location, int i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1)))
        glUniform1i(location, i1);
}

// numberOfArrays counts vectors, not ints: 3 means 6 values at ints.
void GLProgram::setUniformLocationWith2iv(int location, int* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(int) * 2 * numberOfArrays))
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith3iv(int location, int* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(int) * 3 * numberOfArrays))
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith4iv(int location, int* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(int) * 4 * numberOfArrays))
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith1f(int location, float f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
        glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(int location, float f1, float f2)
{
    // Gathered in an array so that the components are compared and remembered as one value: a
    // change in f2 alone sends both.
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(int location, float f1, float f2, float f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith1fv(int location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * numberOfArrays))
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith3fv(int location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * numberOfArrays))
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith4fv(int location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWithMatrix2fv(int location, const float* matrixArray, unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 4 * numberOfMatrices))
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix3fv(int location, const float* matrixArray, unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 9 * numberOfMatrices))
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix4fv(int location, const float* matrixArray, unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformsForBuiltins()
{
    setUniformsForBuiltins(RenderHost::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& matrixMV)
{
    // Looked up at each call: a director made after this program must be the one asked.
    RenderHost* host = RenderHost::get();
    const Mat4& matrixP = host->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    if (_flags.usesP)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], matrixP.m, 1);
    if (_flags.usesMV)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], matrixMV.m, 1);
    if (_flags.usesMVP) {
        Mat4 matrixMVP;
        // Projection times model view, so a vertex goes through the model view matrix first.
        Mat4::multiply(matrixP, matrixMV, &matrixMVP);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], matrixMVP.m, 1);
    }
    if (_flags.usesNormal) {
        Mat4 mvInverse = matrixMV;
        // A direction has no position, so the translation is dropped before inverting.
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();
        mvInverse.transpose();
        // The inverse transpose keeps normals perpendicular under uneven scaling: a model
        // stretched by 2 along x gets 0.5 there. The fourth entry of each column is skipped to
        // make a 3x3 matrix.
        const GLfloat normalMatrix[9] = {mvInverse.m[0], mvInverse.m[1], mvInverse.m[2], mvInverse.m[4], mvInverse.m[5],
                                         mvInverse.m[6], mvInverse.m[8], mvInverse.m[9], mvInverse.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
    }
    if (_flags.usesTime) {
        // Time is counted in frames, not read from a clock: 120 frames at an interval of 1/60 give
        // 2, and KT_Time becomes (0.2, 2, 4, 8).
        const float time = static_cast<float>(host->getTotalFrames() * host->getAnimationInterval());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }
    if (_flags.usesRandom) {
        // Drawn one by one so that x, y, z, w take the numbers in that order.
        const float scale = 1.0f / 2147483648.0f;
        // The scale is 1/2^31, so a rand() of 1073741824 gives 0.5. Where rand() reaches
        // 2147483647, the conversion to float rounds it up to 2^31 and the result is exactly 1.0.
        const float x = static_cast<float>(std::rand()) * scale;
        const float y = static_cast<float>(std::rand()) * scale;
        const float z = static_cast<float>(std::rand()) * scale;
        const float w = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

// Has text to give between compiling and linking; link sets the shader name to 0, and the answer
// is then empty.
std::string GLProgram::getVertexShaderLog() const
{
    return logForOpenGLShader(_vertShader);
}

std::string GLProgram::getFragmentShaderLog() const
{
    return logForOpenGLShader(_fragShader);
}

std::string GLProgram::getDescription() const
{
    char text[128];
    std::snprintf(text, sizeof text, "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

// Forgets the GL names without deleting anything in GL, so the destructor then has nothing to
// delete there; a program that still exists stays in GL. The cached values go too, as a program
// made next has not received them.
void GLProgram::reset()
{
    _program = 0;
    _vertShader = 0;
    _fragShader = 0;
    for (int& location : _builtInUniforms)
        location = 0;
    clearHashUniforms();
}

void GLProgram::clearHashUniforms()
{
    // The blocks come from malloc and the map holds bare pointers, so clearing the map alone would
    // leak them.
    for (auto& entry : _hashForUniforms)
        std::free(entry.second.bytes);
    _hashForUniforms.clear();
}

} // namespace kite
