/*
 * Collects shapes as vertices in three arrays in main memory, for triangles, points and lines, and
 * draws each array that is not empty with a single command. The shape methods reserve room, write
 * behind the last vertex, raise the count and mark the array dirty; draw() queues the commands,
 * and drawBuffer uploads a dirty array before drawing all of it. Shapes stay and pile up from
 * frame to frame until clear(). Reserving may move an array, so a write pointer must be taken
 * after it.
 */
#include "2d/DrawNode.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "2d/ShapePoints.h"
#include "base/Refusal.h"
#include "base/Configuration.h"
#include "runtime/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLDraw.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {

namespace {

// Starting sizes count vertices, not shapes: 512 vertices hold 170 triangles, and 256 hold 128
// lines.
constexpr int kInitialTriangles = 512;
constexpr int kInitialPoints = 64;
constexpr int kInitialLines = 256;
// Refused before the points are made: the script learns why nothing was drawn.
bool segmentsRefused(const char* call, unsigned int segments)
{
    if (segments <= kMaxCurveSegments)
        return false;
    refuseCall(call, std::to_string(segments) + " segments are more than a curve is drawn with; use at most " +
                         std::to_string(kMaxCurveSegments));
    return true;
}

// The disc program names its texture coordinate off the fixed list, so the linker places it; every
// other program takes the fixed location.
int texCoordLocation(const GLProgram* program)
{
    if (program) {
        const int location = program->getAttribLocation("a_texcoord");
        // A negative location means that the linked program has no active attribute of this name.
        if (location >= 0)
            return location;
    }
    return GLProgram::VERTEX_ATTRIB_TEX_COORD;
}

constexpr VertexStreamAttribute kPositionAttribute{false, static_cast<int>(offsetof(V2F_C4B_T2F, vertices)),
                                                   GLProgram::VERTEX_ATTRIB_POSITION,
                                                   static_cast<uint32_t>(GL::AttribType::FLOAT), 2};
// Colours are normalised: a byte of 255 reaches the program as 1.0, whereas positions and texture
// coordinates are passed on as plain floats.
constexpr VertexStreamAttribute kColorAttribute{true, static_cast<int>(offsetof(V2F_C4B_T2F, colors)),
                                                GLProgram::VERTEX_ATTRIB_COLOR,
                                                static_cast<uint32_t>(GL::AttribType::UNSIGNED_BYTE), 4};

VertexStreamAttribute texCoordAttribute(int location)
{
    return {false, static_cast<int>(offsetof(V2F_C4B_T2F, texCoords)), location,
            static_cast<uint32_t>(GL::AttribType::FLOAT), 2};
}

// Turns a vector a quarter counter-clockwise: (1, 0) becomes (0, 1). The length stays the same.
Vec2 perp(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

float dot(const Vec2& a, const Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}

} // namespace

DrawNode* DrawNode::create()
{
    return ktCreate(new (std::nothrow) DrawNode(), [&](DrawNode* node) { return node->init(); });
}

DrawNode::DrawNode() = default;

DrawNode::~DrawNode()
{
    for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
        // The arrays come from realloc in reserve(), so they must go back through free, not
        // delete.
        std::free(buffer->vertices);
        buffer->vertices = nullptr;
    }
}

bool DrawNode::init()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // Only a head start, so the results are not looked at: each shape reserves its own room again
    // and is dropped if that fails.
    reserve(_triangles, kInitialTriangles);
    reserve(_points, kInitialPoints);
    reserve(_lines, kInitialLines);

    GLProgramCache* cache = GLProgramCache::getInstance();
    _useVAO = Configuration::getInstance()->supportsShareableVAO();
    // Each buffer is paired with the program that will draw it, because the location of the
    // texture coordinate may differ between programs and is part of the vertex layout.
    const struct
    {
        Buffer* buffer;
        const GLProgram* program;
    } buffers[] = {{&_triangles, getGLProgram()},
                   {&_lines, cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR)},
                   {&_points, cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE)}};
    for (const auto& entry : buffers)
        entry.buffer->gpu.init(
            sizeof(V2F_C4B_T2F),
            {kPositionAttribute, kColorAttribute, texCoordAttribute(texCoordLocation(entry.program))}, _useVAO);

    _triangles.dirty = _points.dirty = _lines.dirty = true;
    return true;
}

// Makes room for a number of vertices on top of those already stored. The capacity grows by itself
// or by the request, whichever is larger: with 510 of 512 used, asking for 6 gives 1024, and
// asking for 2000 gives 2512. False means that nothing has changed, so callers must stop before
// they write.
bool DrawNode::reserve(Buffer& buffer, int needed)
{
    // Written as a subtraction because count + needed could overflow before it was compared.
    if (needed < 0 || buffer.count > INT_MAX - needed)
        return false;
    if (buffer.count + needed <= buffer.capacity)
        return true;
    const int growth = needed > buffer.capacity ? needed : buffer.capacity;
    if (buffer.capacity > INT_MAX - growth)
        return false;
    const int capacity = buffer.capacity + growth;
    void* grown = std::realloc(buffer.vertices, sizeof(V2F_C4B_T2F) * static_cast<size_t>(capacity));
    // A failed realloc leaves the old block as it was, so the shapes collected so far remain
    // usable.
    if (!grown)
        return false;
    buffer.vertices = static_cast<V2F_C4B_T2F*>(grown);
    buffer.capacity = capacity;
    return true;
}

void DrawNode::ensureCapacity(int count)
{
    // The count is room beyond what is stored, not a total size.
    reserve(_triangles, count);
}

void DrawNode::ensureCapacityGLPoint(int count)
{
    reserve(_points, count);
}

void DrawNode::ensureCapacityGLLine(int count)
{
    reserve(_lines, count);
}

void DrawNode::clear()
{
    // The arrays keep their memory, so filling them again after a clear needs no new allocation up
    // to the old size.
    _triangles.count = _points.count = _lines.count = 0;
    _triangles.dirty = _points.dirty = _lines.dirty = true;
}

// ---- Queueing and drawing ---------------------------------------------------------

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Shapes are grouped by kind, not kept in the order of the calls: a line added before a solid
    // polygon is still queued after it. The callbacks hold copies of the transform, since they run
    // after this method has returned.
    if (_triangles.count) {
        _customCommand.init(_globalZOrder, transform, flags);
        _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
        renderer->addCommand(&_customCommand);
    }
    if (_points.count) {
        _customCommandGLPoint.init(_globalZOrder, transform, flags);
        _customCommandGLPoint.func = [this, transform, flags]() { onDrawGLPoint(transform, flags); };
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_lines.count) {
        _customCommandGLLine.init(_globalZOrder, transform, flags);
        _customCommandGLLine.func = [this, transform, flags]() { onDrawGLLine(transform, flags); };
        renderer->addCommand(&_customCommandGLLine);
    }
}

void DrawNode::drawBuffer(Buffer& buffer, GLProgram* program, const Mat4& transform, GL::DrawMode mode)
{
    if (!program || !buffer.count)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    // The upload happens only after a change; a node whose shapes stay the same draws from the
    // copy already on the GPU.
    if (buffer.dirty) {
        buffer.gpu.setVertices(buffer.vertices, buffer.count);
        buffer.dirty = false;
    }
    // Line width is shared GL state, so it is set for each line batch rather than relying on what
    // earlier drawing left.
    if (mode == GL::DrawMode::LINES)
        GL::lineWidth(2.0f);
    buffer.gpu.draw(mode, 0, buffer.count,
                    {kPositionAttribute, kColorAttribute, texCoordAttribute(texCoordLocation(program))});

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(buffer.count);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawBuffer(_triangles, getGLProgram(), transform, GL::DrawMode::TRIANGLES);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/)
{
    drawBuffer(_points,
               GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE),
               transform, GL::DrawMode::POINTS);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/)
{
    drawBuffer(_lines,
               GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR),
               transform, GL::DrawMode::LINES);
}

// ---- Points and lines ---------------------------------------------------------------

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color)
{
    drawPoints(&position, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(position, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color)
{
    // The size is checked before the cast to int, and reserve comes last because it alone changes
    // the buffer.
    if (!position || numberOfPoints == 0 || numberOfPoints > INT_MAX ||
        !reserve(_points, static_cast<int>(numberOfPoints)))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = _points.vertices + _points.count;
    // A point needs no texture, so its size travels in the x of the texture coordinate, where the
    // point program picks it up.
    for (unsigned int i = 0; i < numberOfPoints; ++i)
        out[i] = {position[i], c, Tex2F(pointSize, 0)};
    _points.count += static_cast<int>(numberOfPoints);
    _points.dirty = true;
}

// Writes every line as its own pair of vertices, so inner points are stored twice. Four points
// make 3 lines and 6 vertices when open, or 4 lines and 8 vertices when closed. A single open
// point adds nothing.
void DrawNode::appendLines(const Vec2* points, int pointCount, bool closed, const Color4F& color)
{
    if (!points || pointCount < 1)
        return;
    const int lineCount = closed ? pointCount : pointCount - 1;
    // The bound of INT_MAX / 2 keeps lineCount * 2 from overflowing.
    if (lineCount < 1 || lineCount > INT_MAX / 2 || !reserve(_lines, lineCount * 2))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = _lines.vertices + _lines.count;
    for (int i = 0; i < lineCount; ++i) {
        *out++ = {points[i], c, Tex2F(0, 0)};
        *out++ = {points[(i + 1) % pointCount], c, Tex2F(0, 0)};
    }
    _lines.count += lineCount * 2;
    _lines.dirty = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 points[2] = {origin, destination};
    appendLines(points, 2, false, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // The corners are listed in order around the rectangle, so origin and destination may be any
    // two opposite corners.
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    const Vec2 points[4] = {p1, p2, p3, p4};
    appendLines(points, 4, true, color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    if (numberOfPoints > INT_MAX)
        return;
    appendLines(poli, static_cast<int>(numberOfPoints), closePolygon, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    if (segmentsRefused("DrawNode::drawCircle", segments))
        return;
    auto points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // The rim takes segments + 1 points, the last closing the circle, and the centre follows them.
    // With 8 segments, 10 points run round the rim to the centre, and the closing line leads back
    // to the start; 9 points leave the centre out.
    if (points)
        drawPoly(points.get(), drawLineToCenter ? segments + 2 : segments + 1, true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const Color4F& color)
{
    if (segmentsRefused("DrawNode::drawQuadBezier", segments))
        return;
    auto points = quadBezierPoints(origin, control, destination, segments);
    // A curve of n segments has n + 1 points, and it is left open so that no line joins its ends.
    if (points)
        drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                               unsigned int segments, const Color4F& color)
{
    if (segmentsRefused("DrawNode::drawCubicBezier", segments))
        return;
    auto points = cubicBezierPoints(origin, control1, control2, destination, segments);
    if (points)
        drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color)
{
    if (segmentsRefused("DrawNode::drawCardinalSpline", segments))
        return;
    auto points = cardinalSplinePoints(config, tension, segments);
    if (points)
        drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color)
{
    // A Catmull-Rom spline is the cardinal spline with this one tension.
    drawCardinalSpline(points, 0.5f, segments, color);
}

// ---- Triangles ------------------------------------------------------------------------

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    // A dot is a square of two triangles. Its texture coordinates measure the distance from the
    // centre in radii: 1 at the middle of a side and about 1.41 at a corner, which lets the
    // program tell the disc from the corners.
    if (!reserve(_triangles, 6))
        return;
    const Color4B c(color);
    const float r = radius;
    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    out[0] = {Vec2(pos.x - r, pos.y - r), c, Tex2F(-1, -1)};
    out[1] = {Vec2(pos.x - r, pos.y + r), c, Tex2F(-1, 1)};
    out[2] = {Vec2(pos.x + r, pos.y + r), c, Tex2F(1, 1)};
    out[3] = {Vec2(pos.x - r, pos.y - r), c, Tex2F(-1, -1)};
    out[4] = {Vec2(pos.x + r, pos.y + r), c, Tex2F(1, 1)};
    out[5] = {Vec2(pos.x + r, pos.y - r), c, Tex2F(1, -1)};
    _triangles.count += 6;
    _triangles.dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    // Three quads of two triangles each: the body and a cap at either end.
    if (!reserve(_triangles, 18))
        return;
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    // n is the unit normal and t the unit direction from a to b. From (0, 0) to (10, 0) they are
    // (0, 1) and (1, 0); with a radius of 2 the body covers y from -2 to 2, and the caps reach x =
    // -2 and x = 12.
    const Vec2 n = perp(b - a).getNormalized();
    const Vec2 t(n.y, -n.x);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    // The second argument is the position across the segment in radii. Along the body it runs from
    // -n to n and its length never exceeds 1; at the outer corners of a cap it is about 1.41, so
    // the ends come out round just as a dot does.
    auto v = [&c](const Vec2& position, const Vec2& coord) {
        return V2F_C4B_T2F{position, c, Tex2F(coord.x, coord.y)};
    };
    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    // Cap beyond b.
    out[0] = v(b - nw + tw, -n + t);
    out[1] = v(b + nw + tw, n + t);
    out[2] = v(b - nw, -n);
    out[3] = v(b + nw, n);
    out[4] = v(b + nw + tw, n + t);
    out[5] = v(b - nw, -n);
    // Body.
    out[6] = v(b + nw, n);
    out[7] = v(a - nw, -n);
    out[8] = v(b - nw, -n);
    out[9] = v(b + nw, n);
    out[10] = v(a - nw, -n);
    out[11] = v(a + nw, n);
    // Cap beyond a.
    out[12] = v(a - nw - tw, -n - t);
    out[13] = v(a - nw, -n);
    out[14] = v(a + nw, n);
    out[15] = v(a - nw - tw, -n - t);
    out[16] = v(a + nw - tw, n - t);
    out[17] = v(a + nw, n);
    _triangles.count += 18;
    _triangles.dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    // A border needs both a width and some opacity; otherwise only the fill is made.
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Fewer points than a fill (or a border) needs add nothing.
    if (!verts || count < (outline ? 2 : 3) || count > INT_MAX / 9)
        return;
    const int fillVertices = (count - 2) * 3;
    // The fill takes count - 2 triangles and the border two per edge, 3 * count - 2 together. Five
    // points give 3 + 10 = 13 triangles, or 39 vertices. The limit of INT_MAX / 9 above keeps this
    // product in range.
    const int needed = outline ? (3 * count - 2) * 3 : fillVertices;
    if (!reserve(_triangles, needed))
        return;

    struct ExtrudeVerts
    {
        Vec2 offset;
        Vec2 n;
    };
    std::unique_ptr<ExtrudeVerts[]> extrude;
    if (outline) {
        // Allocated before the first vertex is written, so a failure leaves the stored shapes
        // untouched.
        extrude.reset(new (std::nothrow) ExtrudeVerts[count]());
        if (!extrude)
            return;
    }

    const Color4B fill(fillColor);
    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    // The fill is a fan around the first point, which suits convex polygons. Five points give the
    // triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 0; i < count - 2; ++i) {
        *out++ = {verts[0], fill, Tex2F(0, 0)};
        *out++ = {verts[i + 1], fill, Tex2F(0, 0)};
        *out++ = {verts[i + 2], fill, Tex2F(0, 0)};
    }

    if (outline) {
        for (int i = 0; i < count; ++i) {
            const Vec2 v0 = verts[(i - 1 + count) % count];
            const Vec2 v1 = verts[i];
            const Vec2 v2 = verts[(i + 1) % count];
            const Vec2 n1 = perp(v1 - v0).getNormalized();
            const Vec2 n2 = perp(v2 - v1).getNormalized();
            // Lengthens the sum of the two edge normals so that the border keeps its width through
            // the corner. On a straight run the dot product is 1, the scale 0.5 and the offset the
            // normal itself. At a right angle the dot product is 0 and the scale 1, so normals (0,
            // 1) and (-1, 0) give (-1, 1), which is still 1 along either normal.
            const float scale = static_cast<float>(1.0 / (static_cast<double>(dot(n1, n2)) + 1.0));
            extrude[i] = {(n1 + n2) * scale, n2};
        }
        const Color4B border(borderColor);
        const float w = borderWidth;
        // The border extends by the width to both sides of the edge, so a borderWidth of 3 is
        // drawn 6 wide. Neighbouring quads share the corner offsets and therefore meet without a
        // gap. Which side lies inside depends on the winding of the points, but the area covered
        // is the same.
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            // The normal of the edge that starts at i. As a texture coordinate it has length 1 on
            // both rims of the border and passes through 0 on the edge itself.
            const Vec2 n0 = extrude[i].n;
            const Vec2 innerI = verts[i] - extrude[i].offset * w;
            const Vec2 outerI = verts[i] + extrude[i].offset * w;
            const Vec2 innerJ = verts[j] - extrude[j].offset * w;
            const Vec2 outerJ = verts[j] + extrude[j].offset * w;
            *out++ = {innerI, border, Tex2F(-n0.x, -n0.y)};
            *out++ = {innerJ, border, Tex2F(-n0.x, -n0.y)};
            *out++ = {outerJ, border, Tex2F(n0.x, n0.y)};
            *out++ = {innerI, border, Tex2F(-n0.x, -n0.y)};
            *out++ = {outerI, border, Tex2F(n0.x, n0.y)};
            *out++ = {outerJ, border, Tex2F(n0.x, n0.y)};
        }
    }
    _triangles.count += needed;
    _triangles.dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    if (numberOfPoints > INT_MAX)
        return;
    // A zero width turns the border off, so this adds the fill alone, and nothing for fewer than
    // three points.
    drawPolygon(poli, static_cast<int>(numberOfPoints), color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    if (segmentsRefused("DrawNode::drawSolidCircle", segments))
        return;
    // The rim without its closing point and the centre: the fill closes the polygon itself.
    auto points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points)
        drawPolygon(points.get(), static_cast<int>(segments), color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    if (!reserve(_triangles, 3))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    // Zero coordinates on all corners read as the middle of a dot everywhere, so no part of the
    // triangle is cut away.
    out[0] = {p1, c, Tex2F(0, 0)};
    out[1] = {p2, c, Tex2F(0, 0)};
    out[2] = {p3, c, Tex2F(0, 0)};
    _triangles.count += 3;
    _triangles.dirty = true;
}

} // namespace kite
