/*
 * Keeps a list of recorded head positions and turns them into a textured triangle strip that fades
 * with age. The position setters only store the head; update then ages the points, drops the dead
 * ones, may append the head as a new point and refreshes the vertices and texture coordinates.
 * draw queues a command whose callback, onDraw, hands those same arrays to GL. All the buffers are
 * parallel and sized once by initWithFade: entry i of the point arrays owns vertices 2i and 2i+1,
 * and _nuPoints says how many entries are live.
 */
#include "2d/MotionStreak.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "runtime/Director.h"
#include "math/Vertex.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLDraw.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path)
{
    // The lambda drops initWithFade's result, so a texture that could not be loaded still yields a
    // streak.
    return ktCreate(new (std::nothrow) MotionStreak(),
                    [&](MotionStreak* streak) { streak->initWithFade(fade, minSeg, stroke, color, path); });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    return ktCreate(new (std::nothrow) MotionStreak(),
                    [&](MotionStreak* streak) { streak->initWithFade(fade, minSeg, stroke, color, texture); });
}

MotionStreak::~MotionStreak()
{
    if (_texture)
        _texture->release();
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A null texture is accepted: the streak still records points, but onDraw skips it.
    return initWithFade(fade, minSeg, stroke, color, cache ? cache->addImage(path) : nullptr);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    // Node's Vec2 overload forwards to the virtual two-float one, which lands in this class's
    // override and marks the start as set. The flag must therefore be cleared after this call.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    // Stored squared, so that update compares distances without a square root. With -1 and a
    // stroke of 10 the minimum is 2, kept as 4.
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    // Life lost per second: a fade of 2 gives 0.5, so a point starting at 1 dies after two
    // seconds.
    _fadeDelta = 1.0f / fade;

    // One point per frame at 60 frames per second over the fade time (a fade of 0 or less, or
    // not a number, leaves room for the first two).
    const float frames = fade * 60.0f;
    // A fade of 2 gives 120 + 2 = 122 points. The upper clamp keeps the cast to unsigned in range.
    _maxPoints = (frames > 0 ? static_cast<unsigned int>(std::min(frames, 1.0e8f)) : 0u) + 2;
    _nuPoints = 0;
    _pointState = static_cast<float*>(std::malloc(sizeof(float) * _maxPoints));
    _pointVertexes = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints));
    _vertices = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints * 2));
    _texCoords = static_cast<Tex2F*>(std::malloc(sizeof(Tex2F) * _maxPoints * 2));
    _colorPointer = static_cast<unsigned char*>(std::malloc(sizeof(unsigned char) * _maxPoints * 2 * 4));
    // With no capacity update never appends, so _nuPoints stays 0 and no missing buffer is
    // written.
    if (!_pointState || !_pointVertexes || !_vertices || !_texCoords || !_colorPointer)
        _maxPoints = 0;

    // Fading changes the alpha byte alone and leaves the colour bytes unscaled, which is what
    // non-premultiplied blending expects.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position)
{
    // The first position set lets update start recording; until then the ribbon would begin at the
    // origin.
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
}

void MotionStreak::getPosition(float* x, float* y) const
{
    *x = _positionR.x;
    *y = _positionR.y;
}

void MotionStreak::setPositionX(float x)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y)
{
    _startingPositionInitialized = true;
    _positionR.y = y;
}

Vec3 MotionStreak::getPosition3D() const
{
    return Vec3(_positionR.x, _positionR.y, getPositionZ());
}

void MotionStreak::tintWithColor(const Color3B& colors)
{
    setColor(colors);
    // Two vertices per point, four bytes each; byte 3 is the alpha that update derives from age.
    for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i * 4] = colors.r;
        _colorPointer[i * 4 + 1] = colors.g;
        _colorPointer[i * 4 + 2] = colors.b;
    }
}

void MotionStreak::setTexture(Texture2D* texture)
{
    ktRetainAssign(_texture, texture);
}

void MotionStreak::reset()
{
    // The buffers and the head stay, so the next update can start a new ribbon from the current
    // position.
    _nuPoints = 0;
}

void MotionStreak::update(float delta)
{
    if (!_startingPositionInitialized)
        return;

    delta *= _fadeDelta;

    // Age the points, dropping the dead and closing the gaps they leave.
    unsigned int mov = 0;
    // Survivors slide down by the number of dead found so far: if points 0 and 1 die, point 2
    // moves to 0. Their order, oldest first, is kept.
    for (unsigned int i = 0; i < _nuPoints; ++i) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0) {
            ++mov;
            continue;
        }
        const unsigned int newIdx = i - mov;
        if (mov > 0) {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            // Only the colour is moved, since both alpha bytes are rewritten just below.
            for (unsigned int k = 0; k < 3; ++k) {
                _colorPointer[newIdx * 8 + k] = _colorPointer[i * 8 + k];
                _colorPointer[newIdx * 8 + 4 + k] = _colorPointer[i * 8 + 4 + k];
            }
        }
        const unsigned char alpha = static_cast<unsigned char>(_pointState[newIdx] * 255.0f);
        _colorPointer[newIdx * 8 + 3] = alpha;
        _colorPointer[newIdx * 8 + 7] = alpha;
    }
    _nuPoints -= mov;

    // Record the head when it moved far enough from the last points.
    bool appendNewPoint = true;
    // When full, the head goes unrecorded until an old point dies.
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        const Vec2 fromLast = _pointVertexes[_nuPoints - 1] - _positionR;
        const bool a1 = fromLast.x * fromLast.x + fromLast.y * fromLast.y < _minSeg;
        bool a2 = false;
        if (_nuPoints > 1) {
            const Vec2 fromSecondLast = _pointVertexes[_nuPoints - 2] - _positionR;
            // The point before last has a limit too, twice the squared one: for _minSeg 4 the head
            // must be at least about 2.83 units from it.
            a2 = fromSecondLast.x * fromSecondLast.x + fromSecondLast.y * fromSecondLast.y < _minSeg * 2;
        }
        if (a1 || a2)
            appendNewPoint = false;
    }

    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        const unsigned int offset = _nuPoints * 8;
        const unsigned char color[4] = {_displayedColor.r, _displayedColor.g, _displayedColor.b, 255};
        for (unsigned int k = 0; k < 4; ++k) {
            _colorPointer[offset + k] = color[k];
            _colorPointer[offset + 4 + k] = color[k];
        }
        // A lone point gets no vertices, as a single point has no direction. The second append
        // builds both pairs, and later ones build just the new pair, leaving older vertices as
        // they are.
        if (_nuPoints > 0 && _fastMode) {
            if (_nuPoints > 1)
                ktVertexLineToPolygon(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            else
                ktVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
        }
        ++_nuPoints;
    }

    // Outside fast mode the whole outline is rebuilt on each update.
    if (!_fastMode)
        ktVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);

    // Texture v runs from the oldest point to the head.
    if (_nuPoints && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / _nuPoints;
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0, texDelta * i);
            _texCoords[i * 2 + 1] = Tex2F(1, texDelta * i);
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_nuPoints <= 1)
        return;
    _customCommand.init(_globalZOrder, transform, flags);
    const Mat4 copy = transform;
    // The matrix is captured by value because the reference may not outlive this call. The point
    // buffers are not copied: onDraw reads them as they are when the command runs.
    _customCommand.func = [this, copy, flags]() { onDraw(copy, flags); };
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t flags)
{
    (void)flags;
    GLProgram* program = getGLProgram();
    // A texture that failed to load leaves nothing to stretch along the ribbon.
    if (!program || !_texture || _nuPoints <= 1)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture->getName());

    // Stride 0 means tightly packed arrays; the colour bytes are normalized, so 255 reaches the
    // shader as 1.0.
    GL::setMemoryAttribs({
        {GLProgram::VERTEX_ATTRIB_POSITION, 2, GL::AttribType::FLOAT, false, 0, _vertices},
        {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL::AttribType::FLOAT, false, 0, _texCoords},
        {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL::AttribType::UNSIGNED_BYTE, true, 0, _colorPointer},
    });
    // Five points give 10 vertices, hence 8 triangles.
    GL::drawArrays(GL::DrawMode::TRIANGLE_STRIP, 0, static_cast<int>(_nuPoints * 2));

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_nuPoints * 2);
}

} // namespace kite
