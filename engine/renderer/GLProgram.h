#pragma once

#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace kite {

class Mat4;

// An active uniform of a linked program.
struct Uniform
{
    int location;
    int size;
    unsigned int type;
    std::string name;
};

// An active vertex attribute of a linked program.
struct VertexAttrib
{
    unsigned int index;
    int size;
    unsigned int type;
    std::string name;
};

// One linked OpenGL ES shader program. The sources get a preamble of precision statements and the
// engine's built-in uniforms; the fixed attribute locations are bound before every link. Every uniform
// setter remembers the last bytes sent per location and skips the GL call when they did not change.
// Main (GL) thread only.
class GLProgram : public Ref
{
public:
    // Fixed attribute locations.
    enum
    {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Slots of the built-in uniforms.
    enum
    {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* SHADER_NAME_POSITION_COLOR;
    static const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE;
    static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* SHADER_NAME_POSITION_U_COLOR;
    static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* SHADER_NAME_POSITION_GRAYSCALE;
    static const char* SHADER_NAME_LABEL_NORMAL;
    static const char* SHADER_NAME_LABEL_OUTLINE;
    static const char* SHADER_3D_POSITION;
    static const char* SHADER_3D_POSITION_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* SHADER_3D_POSITION_NORMAL;
    static const char* SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_PARTICLE_TEXTURE;
    static const char* SHADER_3D_PARTICLE_COLOR;
    static const char* SHADER_3D_SKYBOX;
    static const char* SHADER_3D_TERRAIN;

    static const char* ATTRIBUTE_NAME_POSITION;
    static const char* ATTRIBUTE_NAME_COLOR;
    static const char* ATTRIBUTE_NAME_TEX_COORD;
    static const char* ATTRIBUTE_NAME_TEX_COORD1;
    static const char* ATTRIBUTE_NAME_TEX_COORD2;
    static const char* ATTRIBUTE_NAME_TEX_COORD3;
    static const char* ATTRIBUTE_NAME_NORMAL;

    static const char* UNIFORM_NAME_AMBIENT_COLOR;
    static const char* UNIFORM_NAME_P_MATRIX;
    static const char* UNIFORM_NAME_MV_MATRIX;
    static const char* UNIFORM_NAME_MVP_MATRIX;
    static const char* UNIFORM_NAME_NORMAL_MATRIX;
    static const char* UNIFORM_NAME_TIME;
    static const char* UNIFORM_NAME_SIN_TIME;
    static const char* UNIFORM_NAME_COS_TIME;
    static const char* UNIFORM_NAME_RANDOM01;
    static const char* UNIFORM_NAME_SAMPLER0;
    static const char* UNIFORM_NAME_SAMPLER1;
    static const char* UNIFORM_NAME_SAMPLER2;
    static const char* UNIFORM_NAME_SAMPLER3;
    static const char* UNIFORM_NAME_ALPHA_TEST_VALUE;

    // Compiled, linked and given its built-in locations; null (with the logs written) when a shader
    // does not compile or the program does not link.
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    // Shader sources read through the search paths; a missing file reads as empty text.
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

    GLProgram();
    ~GLProgram() override;

    // Creates the program and compiles and attaches the shaders; false when a shader fails.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

    // Binds the fixed attribute locations, links and reads the active attributes and uniforms. False,
    // with the program's log written and no program left, when the link fails.
    bool link();
    // Looks up the built-in uniforms, makes the program current and points the samplers at units 0 to 3.
    void updateUniforms();
    void use();

    void bindAttribLocation(const std::string& attributeName, unsigned int index) const;
    int getAttribLocation(const std::string& attributeName) const;
    int getUniformLocation(const std::string& attributeName) const;
    int getUniformLocationForName(const char* name) const;

    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    // Location of a built-in uniform slot (UNIFORM_...), -1 when the program does not use it.
    int getBuiltInUniformLocation(int slot) const;

    void setUniformLocationWith1i(int location, int i1);
    void setUniformLocationWith2iv(int location, int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(int location, int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(int location, int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(int location, float f1);
    void setUniformLocationWith2f(int location, float f1, float f2);
    void setUniformLocationWith3f(int location, float f1, float f2, float f3);
    void setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(int location, const float* matrixArray, unsigned int numberOfMatrices);

    // The built-in uniforms from the director's model-view matrix, or from the given one.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& matrixMV);

    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    virtual std::string getDescription() const;

    // Forgets every GL name without deleting it (the objects went with a lost context) and empties
    // the uniform value cache, so the program can be built again under the same object.
    void reset();

    unsigned int getProgram() const { return _program; }
    // Counts the successful links, so that holders of uniform and attribute descriptions know when
    // to look them up again.
    unsigned int getLinkCount() const { return _linkCount; }

    // Whether the last bytes sent to the location differ from these; remembers them when they do.
    bool updateUniformLocation(int location, const void* data, unsigned int bytes);

protected:
    bool compileShader(unsigned int* shader, unsigned int type, const char* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    void clearHashUniforms();

    struct Flags
    {
        unsigned int usesTime : 1;
        unsigned int usesNormal : 1;
        unsigned int usesMVP : 1;
        unsigned int usesMV : 1;
        unsigned int usesP : 1;
        unsigned int usesRandom : 1;
    };

    struct CachedValue
    {
        void* bytes;
        unsigned int size;
    };

    unsigned int _program = 0;
    unsigned int _vertShader = 0;
    unsigned int _fragShader = 0;
    int _builtInUniforms[UNIFORM_MAX] = {};
    Flags _flags = {};
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<int, CachedValue> _hashForUniforms;
    unsigned int _linkCount = 0;

public:
    const Flags& getFlags() const { return _flags; }
};

// The info log of a shader object; empty when it has none.
std::string logForOpenGLShader(unsigned int shader);

} // namespace kite
