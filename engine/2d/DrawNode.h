#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "base/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/StreamVertexBuffer.h"

namespace kite {

class PointArray;

// Keeps vector shapes in three retained vertex buffers (triangles, points, lines) and draws them
// every frame until clear. Shapes are in node space; the drawing operations only append vertices,
// the GPU copy is refreshed at the next draw of a changed buffer. Main thread only.
class DrawNode : public Node
{
public:
    static DrawNode* create();

    bool init() override;

    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color);

    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Empties the three buffers; their room and GL objects stay.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);

    // Room for that many more vertices in the triangle, point and line buffer.
    void ensureCapacity(int count);
    void ensureCapacityGLPoint(int count);
    void ensureCapacityGLLine(int count);

protected:
    // One retained vertex list with its GPU copy.
    struct Buffer
    {
        StreamVertexBuffer gpu;
        int capacity = 0;
        int count = 0;
        V2F_C4B_T2F* vertices = nullptr;
        bool dirty = false;
    };

    DrawNode();
    ~DrawNode() override;

    // False, leaving the buffer as it was, when the room cannot be made.
    static bool reserve(Buffer& buffer, int needed);
    void drawBuffer(Buffer& buffer, GLProgram* program, const Mat4& transform, GL::DrawMode mode);
    // Adds whole line segments (pairs of vertices) or nothing.
    void appendLines(const Vec2* points, int pointCount, bool closed, const Color4F& color);

    Buffer _triangles;
    Buffer _points;
    Buffer _lines;
    bool _useVAO = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

private:
    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;
};

} // namespace kite
