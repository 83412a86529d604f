#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace kite {

class GLProgram;
class Mat4;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;
struct VertexAttrib;

// The value of one user uniform of a program: a number, vector, matrix, texture, or a function that
// sets it itself.
class UniformValue
{
public:
    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setCallback(const std::function<void(GLProgram*, Uniform*)>& callback);
    void setTexture(uint32_t textureId, int textureUnit);

    // Sends the value through the program's cached setters.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }

private:
    void freeCallback();

    Uniform* _uniform;
    GLProgram* _glprogram;
    bool _useCallback;

    union U
    {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct
        {
            uint32_t textureId;
            int textureUnit;
        } tex;
        std::function<void(GLProgram*, Uniform*)>* callback;
    } _value;
};

// The value of one vertex attribute of a program: an array pointer, or a function that sets it.
class VertexAttribValue
{
public:
    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    void setPointer(int size, uint32_t type, bool normalized, int stride, const void* pointer);
    void setCallback(const std::function<void(VertexAttrib*)>& callback);
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* attrib) { _vertexAttrib = attrib; }
    bool isEnabled() const { return _enabled; }

private:
    void freeCallback();

    VertexAttrib* _vertexAttrib;
    bool _useCallback;
    bool _enabled;

    union U
    {
        struct
        {
            int size;
            uint32_t type;
            unsigned char normalized;
            int stride;
            const void* pointer;
        } pointer;
        std::function<void(VertexAttrib*)>* callback;
    } _value;
};

// A program with values for its user uniforms and vertex attributes, applied right before a draw.
// Main (GL) thread only.
class GLProgramState : public Ref
{
public:
    static GLProgramState* create(GLProgram* glprogram);
    // The shared state of the program, kept by GLProgramStateCache.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the program of that key; null when the key holds none.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* glprogram);

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return _glprogram; }

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    void setVertexAttribPointer(const std::string& name, int size, uint32_t type, bool normalized, int stride,
                                const void* pointer);

    // Number of user uniform values; any at all keeps the state's commands out of batching.
    size_t getUniformCount() const { return _uniforms.size(); }

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const std::function<void(GLProgram*, Uniform*)>& callback);
    // Gives the sampler a texture unit of its own (from 1 up; unit 0 is the main texture's).
    void setUniformTexture(const std::string& uniformName, uint32_t textureId);
    // The texture's GL name; a null texture samples name 0.
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);

    void setUniformInt(int uniformLocation, int value);
    void setUniformFloat(int uniformLocation, float value);
    void setUniformVec2(int uniformLocation, const Vec2& value);
    void setUniformVec3(int uniformLocation, const Vec3& value);
    void setUniformVec4(int uniformLocation, const Vec4& value);
    void setUniformMat4(int uniformLocation, const Mat4& value);
    void setUniformTexture(int uniformLocation, uint32_t textureId);
    void setUniformTexture(int uniformLocation, Texture2D* texture);

    UniformValue* getUniformValue(const std::string& uniformName);
    UniformValue* getUniformValue(int uniformLocation);
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

protected:
    void resetGLProgram();
    void updateUniformsAndAttributes();
    int textureUnitFor(const std::string& uniformName);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, int> _uniformsByName;
    std::unordered_map<int, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 1;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    // The program's link count when the descriptions were last looked up.
    unsigned int _resolvedLinkCount = 0;
};

} // namespace kite
