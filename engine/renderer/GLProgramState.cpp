/*
 * Stores the uniform and attribute values for one program and sends them to GL when something is
 * drawn with it. Setters only record a value; apply makes the program current, sets the attribute
 * pointers and then sends the uniforms. The stored values point at descriptions owned by the
 * program, so the state retains it, and updateUniformsAndAttributes runs ahead of each lookup or
 * apply to find those descriptions again after a new link. Names are the lasting identity of a
 * uniform, while locations hold for a single link.
 */
#include "renderer/GLProgramState.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <new>

#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace kite {

// ---- UniformValue ----------------------------------------------------------------------------------

UniformValue::UniformValue() : _uniform(nullptr), _glprogram(nullptr), _useCallback(false)
{
    // A uniform that is never set is therefore applied as zero.
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram), _useCallback(false)
{
    std::memset(&_value, 0, sizeof(_value));
}

// The default constructor runs first so that _useCallback is false when the assignment calls
// freeCallback; otherwise it could delete an uninitialised pointer.
UniformValue::UniformValue(const UniformValue& other) : UniformValue()
{
    *this = other;
}

UniformValue& UniformValue::operator=(const UniformValue& other)
{
    // Without this check, self-assignment would free the callback and then copy from it.
    if (this == &other)
        return *this;
    freeCallback();
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    _useCallback = other._useCallback;
    if (other._useCallback) {
        // Each value owns its callback, so the copy gets a function object of its own; sharing the
        // pointer would delete it twice.
        _value.callback = new std::function<void(GLProgram*, Uniform*)>(*other._value.callback);
    } else {
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

UniformValue::~UniformValue()
{
    freeCallback();
}

// Has to run before anything else is written to _value, or the owned callback would leak. Clearing
// the flag makes a second call harmless.
void UniformValue::freeCallback()
{
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

// The setter used has to match the uniform's GL type, because apply chooses the member to read by
// that type and no setter checks it.
void UniformValue::setFloat(float value)
{
    freeCallback();
    _value.floatValue = value;
}

void UniformValue::setInt(int value)
{
    freeCallback();
    _value.intValue = value;
}

void UniformValue::setVec2(const Vec2& value)
{
    freeCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value)
{
    freeCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value)
{
    freeCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value)
{
    freeCallback();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setCallback(const std::function<void(GLProgram*, Uniform*)>& callback)
{
    freeCallback();
    // The flag is set only after the allocation, so if new throws the value does not claim a
    // callback it lacks.
    _value.callback = new std::function<void(GLProgram*, Uniform*)>(callback);
    _useCallback = true;
}

// Only the texture's GL name is kept, with no reference to a texture object, so the caller has to
// keep the texture alive while this value is in use.
void UniformValue::setTexture(uint32_t textureId, int textureUnit)
{
    freeCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::apply()
{
    // A uniform that a later link of the program no longer has.
    if (!_uniform || !_glprogram)
        return;
    // A callback replaces the type switch entirely and is responsible for sending the value
    // itself.
    if (_useCallback) {
        (*_value.callback)(_glprogram, _uniform);
        return;
    }
    const int location = _uniform->location;
    // Each case sends a single element. Arrays, and types without a case such as GL_FLOAT_MAT3,
    // need a callback.
    switch (_uniform->type) {
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                             _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    // A sampler uniform holds a texture unit, not a texture. With unit 1 and texture 7, the
    // uniform is set to 1 and texture 7 is bound to unit 1.
    case GL_SAMPLER_2D:
        _glprogram->setUniformLocationWith1i(location, _value.tex.textureUnit);
        GL::bindTexture2DN(static_cast<uint32_t>(_value.tex.textureUnit), _value.tex.textureId);
        break;
    case GL_SAMPLER_CUBE:
        _glprogram->setUniformLocationWith1i(location, _value.tex.textureUnit);
        GL::bindTextureN(static_cast<uint32_t>(_value.tex.textureUnit), _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
        break;
    default:
        break;
    }
}

// ---- VertexAttribValue -----------------------------------------------------------------------------

VertexAttribValue::VertexAttribValue() : _vertexAttrib(nullptr), _useCallback(false), _enabled(false)
{
    std::memset(&_value, 0, sizeof(_value));
}

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : VertexAttribValue()
{
    _vertexAttrib = vertexAttrib;
}

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other) : VertexAttribValue()
{
    *this = other;
}

// Follows the same ownership rule as UniformValue: a callback is cloned, anything else is copied
// as bytes. The enabled state goes along with it.
VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other)
{
    if (this == &other)
        return *this;
    freeCallback();
    _vertexAttrib = other._vertexAttrib;
    _enabled = other._enabled;
    _useCallback = other._useCallback;
    if (other._useCallback)
        _value.callback = new std::function<void(VertexAttrib*)>(*other._value.callback);
    else
        std::memcpy(&_value, &other._value, sizeof(_value));
    return *this;
}

VertexAttribValue::~VertexAttribValue()
{
    freeCallback();
}

void VertexAttribValue::freeCallback()
{
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

// The pointer is stored as given. GL reads through it when drawing, so client memory has to stay
// valid until then; with a vertex buffer bound it is a byte offset into that buffer.
void VertexAttribValue::setPointer(int size, uint32_t type, bool normalized, int stride, const void* pointer)
{
    freeCallback();
    _value.pointer.size = size;
    _value.pointer.type = type;
    _value.pointer.normalized = normalized ? GL_TRUE : GL_FALSE;
    _value.pointer.stride = stride;
    _value.pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setCallback(const std::function<void(VertexAttrib*)>& callback)
{
    freeCallback();
    _value.callback = new std::function<void(VertexAttrib*)>(callback);
    _useCallback = true;
    _enabled = true;
}

void VertexAttribValue::apply()
{
    // An attribute that was never given a pointer or callback is skipped, which leaves GL's
    // present setting for that index alone.
    if (!_enabled || !_vertexAttrib)
        return;
    if (_useCallback) {
        (*_value.callback)(_vertexAttrib);
        return;
    }
    glVertexAttribPointer(_vertexAttrib->index, _value.pointer.size, _value.pointer.type, _value.pointer.normalized,
                          _value.pointer.stride, _value.pointer.pointer);
}

// ---- GLProgramState --------------------------------------------------------------------------------

GLProgramState* GLProgramState::create(GLProgram* glprogram)
{
    return ktCreate(new (std::nothrow) GLProgramState(), [&](GLProgramState* state) { return state->init(glprogram); });
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    return cache ? cache->getGLProgramState(glprogram) : nullptr;
}

// Asking by name may compile and link a built-in program on its first use. An unknown name gives
// null.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs ? programs->getGLProgram(glProgramName) : nullptr;
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState()
{
    if (_glprogram)
        _glprogram->release();
}

bool GLProgramState::init(GLProgram* glprogram)
{
    // Every apply needs the program.
    if (!glprogram)
        return false;
    _glprogram = glprogram;
    _glprogram->retain();

    for (const auto& entry : _glprogram->getVertexAttribs()) {
        // The program's map is exposed as const, so the entry is looked up again by name to get
        // the mutable pointer that the value stores.
        VertexAttrib* attribute = _glprogram->getVertexAttrib(entry.first);
        _attributes[entry.first] = VertexAttribValue(attribute);
    }
    for (const auto& entry : _glprogram->getUserUniforms()) {
        Uniform* uniform = _glprogram->getUniform(entry.first);
        // Values are keyed by location and the names map to locations, so both kinds of setter
        // reach the same value.
        _uniforms[uniform->location] = UniformValue(uniform, _glprogram);
        _uniformsByName[entry.first] = uniform->location;
    }
    _resolvedLinkCount = _glprogram->getLinkCount();
    // Makes the first update compute the attribute mask, although the link count already matches.
    _uniformAttributeValueDirty = true;
    return true;
}

void GLProgramState::resetGLProgram()
{
    _uniforms.clear();
    _uniformsByName.clear();
    _attributes.clear();
    _boundTextureUnits.clear();
    _vertexAttribsFlags = 0;
    // Units are handed out from 1 upwards again; textureUnitFor then never gives out unit 0.
    _textureUnitIndex = 1;
    ktRetainAssign(_glprogram, static_cast<GLProgram*>(nullptr));
}

// Setting the same program keeps all values. A different one discards them, callbacks and texture
// units included, and null leaves the state with no program, so apply sends nothing.
void GLProgramState::setGLProgram(GLProgram* glprogram)
{
    if (_glprogram == glprogram)
        return;
    resetGLProgram();
    init(glprogram);
}

void GLProgramState::updateUniformsAndAttributes()
{
    if (!_glprogram)
        return;
    // A new link of the program (after a lost context) replaces the descriptions the values point at.
    const bool relinked = _resolvedLinkCount != _glprogram->getLinkCount();
    // This runs on every setter and apply, so the usual case has to end here cheaply.
    if (!_uniformAttributeValueDirty && !relinked)
        return;

    // A new map is filled because a link may exchange locations. If one uniform moves from 3 to 4
    // and another from 4 to 3, moving them within the old map would overwrite one value with the
    // other. Lookups here go by the old location, inserts by the new.
    std::unordered_map<int, UniformValue> uniforms;
    for (auto& entry : _uniformsByName) {
        auto value = _uniforms.find(entry.second);
        if (value == _uniforms.end())
            continue;
        Uniform* uniform = _glprogram->getUniform(entry.first);
        value->second.setUniform(uniform);
        if (uniform)
            entry.second = uniform->location;
        uniforms[entry.second] = value->second;
    }
    _uniforms.swap(uniforms);

    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        VertexAttrib* attribute = _glprogram->getVertexAttrib(entry.first);
        entry.second.setVertexAttrib(attribute);
        // Attributes 0 and 2 enabled give 1 | 4 = 5. The remainder keeps the shift below 32,
        // beyond which it would be undefined.
        if (attribute && entry.second.isEnabled())
            _vertexAttribsFlags |= 1u << (attribute->index % 32);
    }
    _resolvedLinkCount = _glprogram->getLinkCount();
    _uniformAttributeValueDirty = false;
}

// The program comes first because GL sends uniforms to whichever program is current.
void GLProgramState::apply(const Mat4& modelView)
{
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    if (!_glprogram)
        return;
    // Done before the program is used, so that a relinked program is never fed through old
    // descriptions.
    updateUniformsAndAttributes();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    updateUniformsAndAttributes();
    // No attribute was set through this state, so the arrays enabled by other code stay as they
    // are.
    if (_vertexAttribsFlags == 0)
        return;
    // A caller passing false gets the pointers set but has to enable the arrays itself.
    if (applyAttribFlags)
        GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes)
        entry.second.apply();
}

// The program must already be current. All values are sent each time, but the program's setters
// drop those whose bytes have not changed.
void GLProgramState::applyUniforms()
{
    updateUniformsAndAttributes();
    for (auto& entry : _uniforms)
        entry.second.apply();
}

// The pointer leads into _uniforms and becomes invalid when a relink rebuilds that map or the
// program is replaced, so it should be used at once and not kept.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName)
{
    updateUniformsAndAttributes();
    auto name = _uniformsByName.find(uniformName);
    if (name == _uniformsByName.end())
        return nullptr;
    auto value = _uniforms.find(name->second);
    return value == _uniforms.end() ? nullptr : &value->second;
}

// A location remembered from an earlier link may now belong to another uniform or to none; the
// name overload does not have this problem.
UniformValue* GLProgramState::getUniformValue(int uniformLocation)
{
    updateUniformsAndAttributes();
    auto value = _uniforms.find(uniformLocation);
    return value == _uniforms.end() ? nullptr : &value->second;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName)
{
    updateUniformsAndAttributes();
    auto value = _attributes.find(attributeName);
    return value == _attributes.end() ? nullptr : &value->second;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, int size, uint32_t type, bool normalized,
                                            int stride, const void* pointer)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value)
        return;
    value->setPointer(size, type, normalized, stride, pointer);
    // The mask is updated directly because nothing is marked dirty here, and the next update would
    // return early without adding the bit.
    if (VertexAttrib* attribute = value->getVertexAttrib())
        _vertexAttribsFlags |= 1u << (attribute->index % 32);
}

// A name the program does not have is ignored, as in the other setters. That is a normal case,
// since the linker drops uniforms the shader does not use.
void GLProgramState::setUniformInt(const std::string& uniformName, int value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setMat4(value);
}

// The callback runs at every apply until another setter for the same uniform replaces it.
void GLProgramState::setUniformCallback(const std::string& uniformName,
                                        const std::function<void(GLProgram*, Uniform*)>& callback)
{
    if (UniformValue* v = getUniformValue(uniformName))
        v->setCallback(callback);
}

// The first sampler name gets one unit, the next name the following one, and a repeated name its
// earlier unit. Changing a sampler's texture therefore uses up no further units.
int GLProgramState::textureUnitFor(const std::string& uniformName)
{
    auto unit = _boundTextureUnits.find(uniformName);
    if (unit != _boundTextureUnits.end())
        return unit->second;
    const int fresh = _textureUnitIndex++;
    _boundTextureUnits[uniformName] = fresh;
    return fresh;
}

void GLProgramState::setUniformTexture(const std::string& uniformName, uint32_t textureId)
{
    // A unit is taken only when the uniform exists, so unknown names consume none.
    if (UniformValue* v = getUniformValue(uniformName))
        v->setTexture(textureId, textureUnitFor(uniformName));
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture)
{
    // A null texture becomes name 0, which in GL means nothing is bound.
    setUniformTexture(uniformName, texture ? texture->getName() : 0u);
}

void GLProgramState::setUniformInt(int uniformLocation, int value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(int uniformLocation, float value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(int uniformLocation, const Vec2& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(int uniformLocation, const Vec3& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(int uniformLocation, const Vec4& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setVec4(value);
}

void GLProgramState::setUniformMat4(int uniformLocation, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(uniformLocation))
        v->setMat4(value);
}

void GLProgramState::setUniformTexture(int uniformLocation, uint32_t textureId)
{
    UniformValue* v = getUniformValue(uniformLocation);
    // Units are assigned by name, so the description is needed to find it. Setting a sampler by
    // location or by name thus ends at the same unit.
    if (v && v->getUniform())
        v->setTexture(textureId, textureUnitFor(v->getUniform()->name));
}

void GLProgramState::setUniformTexture(int uniformLocation, Texture2D* texture)
{
    setUniformTexture(uniformLocation, texture ? texture->getName() : 0u);
}

} // namespace kite
