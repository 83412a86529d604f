/*
 * Draws a percentage of a sprite by building a small triangle list from the sprite's quad.
 * setPercentage builds the list, through updateRadial or updateBar by type; a change of sprite,
 * type or reverse progress throws it away, and draw queues nothing while there is none. The
 * geometry is worked out in a unit square, (0, 0) at the bottom left and (1, 1) at the top right,
 * and two helpers turn its points into vertices and texture coordinates. Opacity and colour live
 * in the sprite, and updateColor copies them into the list.
 */
#include "2d/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "2d/Sprite.h"
#include "runtime/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLDraw.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace kite {

namespace {

// Corners of the unit square in sweep order, two bits each (see boundaryTexCoord).
constexpr unsigned char kCornerBits = 0x4B;

float clampf(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Slides the span [low, high] into [0, 1], keeping its width where it fits.
void shiftIntoUnitRange(float& low, float& high)
{
    // A span of [-0.25, 0.25] becomes [0, 0.5], so a bar whose midpoint lies on an edge grows
    // inwards from that edge.
    if (low < 0.f) {
        high += -low;
        low = 0.f;
    }
    if (high > 1.f) {
        low -= high - 1.f;
        high = 1.f;
    }
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sp)
{
    return ktCreate(new (std::nothrow) ProgressTimer(), [&](ProgressTimer* timer) { timer->initWithSprite(sp); });
}

bool ProgressTimer::initWithSprite(Sprite* sp)
{
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Last: letting go of an old sprite may free this timer (one that sits inside it).
    setSprite(sp);
    return true;
}

ProgressTimer::~ProgressTimer()
{
    freeVertexData();
    if (_sprite)
        _sprite->release();
}

void ProgressTimer::freeVertexData()
{
    delete[] _vertexData;
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

void ProgressTimer::setPercentage(float percentage)
{
    // Compared before clamping: 150 on a timer already at 100 rebuilds the same list. Repeating
    // the stored value does nothing, so the 0 set by initWithSprite makes no list on a new timer.
    if (_percentage == percentage)
        return;
    _percentage = clampf(percentage, 0, 100);
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (_sprite == sprite)
        return;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
    // The list holds positions and texture coordinates taken from the old sprite's quad.
    freeVertexData();
    // Last: the old sprite may hold the only reference to this timer.
    ktRetainAssign(_sprite, sprite);
}

void ProgressTimer::setType(Type type)
{
    if (type == _type)
        return;
    // Radial and bar lists order their vertices differently. Dropping the list here lets onDraw
    // rely on an existing list matching _type.
    freeVertexData();
    _type = type;
}

void ProgressTimer::setReverseProgress(bool reverse)
{
    if (_reverseDirection == reverse)
        return;
    _reverseDirection = reverse;
    freeVertexData();
}

void ProgressTimer::setReverseDirection(bool value)
{
    // Unlike setReverseProgress, this keeps the list and only marks its fixed vertices stale for
    // the next rebuild.
    if (_reverseDirection != value)
        _vertexShapeDirty = true;
    _reverseDirection = value;
}

void ProgressTimer::setMidpoint(const Vec2& point)
{
    // Compared after clamping, so going from 1 to 1.5 marks nothing.
    const Vec2 clamped(clampf(point.x, 0, 1), clampf(point.y, 0, 1));
    if (clamped.x != _midpoint.x || clamped.y != _midpoint.y)
        _vertexShapeDirty = true;
    _midpoint = clamped;
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
}

uint8_t ProgressTimer::getOpacity() const
{
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    // Without a sprite there is nowhere to keep the value, so it is dropped.
    if (!_sprite)
        return;
    _sprite->setOpacity(opacity);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const
{
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setColor(const Color3B& color)
{
    if (!_sprite)
        return;
    _sprite->setColor(color);
    updateColor();
}

void ProgressTimer::updateColor()
{
    if (!_sprite || !_vertexData)
        return;
    // One colour serves the whole list: the one at the quad's top left corner.
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i)
        _vertexData[i].colors = color;
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Tex2F(0, 0);
    const V3F_C4B_T2F_Quad quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A sprite stored turned in its texture runs its width along v, so the fractions trade places:
    // (1, 0) then reads the smallest u and the largest v.
    if (_sprite->isTextureRectRotated())
        std::swap(alpha.x, alpha.y);
    // A linear blend on each axis: u from 0.25 to 0.75 at a fraction of 0.5 gives 0.5.
    return Tex2F(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Vec2::ZERO;
    const V3F_C4B_T2F_Quad quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::boundaryTexCoord(char index) const
{
    if (index < 0 || index >= 4)
        return Vec2::ZERO;
    const int i = index;
    // Both directions read the same bit pairs, from opposite ends. Indices 0 to 3 give (1, 1), (1,
    // 0), (0, 0), (0, 1), clockwise from the top right; reversed they give (0, 1), (0, 0), (1, 0),
    // (1, 1), counter-clockwise from the top left.
    if (_reverseDirection)
        return Vec2(static_cast<float>((kCornerBits >> (7 - 2 * i)) & 1),
                    static_cast<float>((kCornerBits >> (6 - 2 * i)) & 1));
    return Vec2(static_cast<float>((kCornerBits >> (2 * i + 1)) & 1), static_cast<float>((kCornerBits >> (2 * i)) & 1));
}

void ProgressTimer::updateProgress()
{
    switch (_type) {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    }
}

void ProgressTimer::updateRadial()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.f;
    const float full = 6.2831855f;
    // Counter-clockwise from straight up, so the forward sweep takes the remainder: 25 percent
    // gives 270 degrees, which points right. The angle is measured in the unit square and
    // stretches with a sprite that is not square.
    const float angle = full * (_reverseDirection ? alpha : 1.f - alpha);

    const Vec2 topMid(_midpoint.x, 1.f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // At 0 and at 100 percent the sweep line points the same way, so only the index tells them
    // apart: 0 gives a fan without area, 4 takes in all the corners.
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        // Where the sweep line leaves the square. The top edge is split at its middle and walked
        // first (right piece) and last (left piece).
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            const int previous = (i + 3) % 4;
            Vec2 edgeA = boundaryTexCoord(static_cast<char>(i % 4));
            Vec2 edgeB = boundaryTexCoord(static_cast<char>(previous));
            if (i == 0)
                edgeB = edgeA + (edgeB - edgeA) * (1.f - _midpoint.x);
            else if (i == 4)
                edgeA = edgeA + (edgeB - edgeA) * (1.f - _midpoint.x);
            float s = 0, t = 0;
            if (Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) {
                // Both pieces of the top edge lie on one line, so s has to tell which of them is
                // hit.
                if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f))
                    continue;
                // t runs from the midpoint towards percentagePt: a negative value lies behind the
                // sweep, and the smallest one ahead is where the line leaves the square.
                if (t >= 0.f && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    bool sameIndexCount = true;
    // Centre, top point, the corners passed, and the hit. At 25 percent around the centre the line
    // leaves at (1, 0.5) on the right edge: index 1, so four vertices, with the corner (1, 1)
    // before the hit.
    const int count = index + 3;
    if (_vertexDataCount != count) {
        sameIndexCount = false;
        freeVertexData();
    }
    if (!_vertexData) {
        _vertexData = new (std::nothrow) V2F_C4B_T2F[count];
        if (!_vertexData)
            return;
        _vertexDataCount = count;
        sameIndexCount = false;
    }
    updateColor();

    // Between percentages with the same index, such as 20 and 24 around the centre, only the last
    // vertex moves; the others are rewritten when the list is new or marked stale.
    if (!sameIndexCount || _vertexShapeDirty) {
        _vertexData[0].texCoords = textureCoordFromAlphaPoint(_midpoint);
        _vertexData[0].vertices = vertexFromAlphaPoint(_midpoint);
        _vertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
        _vertexData[1].vertices = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i) {
            const Vec2 corner = boundaryTexCoord(static_cast<char>(i));
            _vertexData[i + 2].texCoords = textureCoordFromAlphaPoint(corner);
            _vertexData[i + 2].vertices = vertexFromAlphaPoint(corner);
        }
        _vertexShapeDirty = false;
    }
    _vertexData[_vertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    _vertexData[_vertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

void ProgressTimer::updateBar()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.f;
    // Half the rectangle's size on each axis. At 50 percent a rate of 1 gives 0.25, half the axis
    // in all; a rate of 0 gives 0.5 at every percentage, the whole axis.
    const Vec2 offset(((1.f - _barChangeRate.x) + alpha * _barChangeRate.x) * 0.5f,
                      ((1.f - _barChangeRate.y) + alpha * _barChangeRate.y) * 0.5f);
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    shiftIntoUnitRange(min.x, max.x);
    shiftIntoUnitRange(min.y, max.y);

    // The direction may have changed since the list was made; its size follows the direction.
    const int count = _reverseDirection ? 8 : 4;
    if (_vertexData && _vertexDataCount != count)
        freeVertexData();
    int first = 0;
    if (!_vertexData) {
        _vertexData = new (std::nothrow) V2F_C4B_T2F[count];
        if (!_vertexData)
            return;
        _vertexDataCount = count;
        if (_reverseDirection) {
            const Vec2 fixed[4] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 1), Vec2(1, 0)};
            // Slots 0, 1, 6 and 7 are the sprite's left and right edges, which never move; the
            // rectangle fills slots 2 to 5 below.
            const int at[4] = {0, 1, 6, 7};
            for (int i = 0; i < 4; ++i) {
                _vertexData[at[i]].texCoords = textureCoordFromAlphaPoint(fixed[i]);
                _vertexData[at[i]].vertices = vertexFromAlphaPoint(fixed[i]);
            }
        }
    }
    if (_reverseDirection)
        first = 2;
    // Left pair, then right pair, top before bottom: one strip by itself, or the inner edges of
    // two strips when first is 2.
    const Vec2 rect[4] = {Vec2(min.x, max.y), Vec2(min.x, min.y), Vec2(max.x, max.y), Vec2(max.x, min.y)};
    for (int i = 0; i < 4; ++i) {
        _vertexData[first + i].texCoords = textureCoordFromAlphaPoint(rect[i]);
        _vertexData[first + i].vertices = vertexFromAlphaPoint(rect[i]);
    }
    _vertexShapeDirty = false;
    updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_vertexData || !_sprite)
        return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs later than this call, so it carries the matrix by value.
    const Mat4 copy = transform;
    _customCommand.func = [this, copy, flags]() { onDraw(copy, flags); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t flags)
{
    (void)flags;
    GLProgram* program = getGLProgram();
    // The list or the sprite may have gone since draw queued this.
    if (!program || !_vertexData || !_sprite)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    Texture2D* texture = _sprite->getTexture();
    GL::bindTexture2D(texture ? texture->getName() : 0);

    const int stride = sizeof(V2F_C4B_T2F);
    GL::setMemoryAttribs({
        {GLProgram::VERTEX_ATTRIB_POSITION, 2, GL::AttribType::FLOAT, false, stride, &_vertexData[0].vertices},
        {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL::AttribType::FLOAT, false, stride, &_vertexData[0].texCoords},
        {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL::AttribType::UNSIGNED_BYTE, true, stride, &_vertexData[0].colors},
    });

    Renderer* renderer = Director::getInstance()->getRenderer();
    if (_type == Type::RADIAL) {
        GL::drawArrays(GL::DrawMode::TRIANGLE_FAN, 0, _vertexDataCount);
        renderer->addDrawnBatches(1);
    } else if (_vertexDataCount != 8) {
        // Chosen by the size of the list, not by _reverseDirection, which setReverseDirection can
        // flip while the old list is still in place.
        GL::drawArrays(GL::DrawMode::TRIANGLE_STRIP, 0, 4);
        renderer->addDrawnBatches(1);
    } else {
        // The outside of the rectangle: the band left of it and the band right of it.
        GL::drawArrays(GL::DrawMode::TRIANGLE_STRIP, 0, _vertexDataCount / 2);
        GL::drawArrays(GL::DrawMode::TRIANGLE_STRIP, 4, _vertexDataCount / 2);
        renderer->addDrawnBatches(2);
    }
    renderer->addDrawnVertices(_vertexDataCount);
}

} // namespace kite
