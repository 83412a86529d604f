/*
 * Turns shape calls into immediate GL draws from client memory. Points come from the caller, from
 * small arrays on the stack or from the curve builders in ShapePoints, and then go to drawArrays,
 * which binds the shared program, sets the uniforms, draws and reports the batch and vertices to
 * the renderer. Colour, point size and program are state shared by the whole namespace, so a
 * setter affects the calls after it until it is called again. The program is fetched at the first
 * draw that has something to draw, and again at the first one after free.
 */
#include "2d/DrawPrimitives.h"

#include <memory>

#include "2d/ShapePoints.h"
#include "base/Log.h"
#include "runtime/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {
namespace DrawPrimitives {

namespace {

// True means the caller must stop. The curve functions ask before they build points, so a refused
// count costs only a log line; a count equal to kMaxCurveSegments still passes.
bool segmentsRefused(const char* call, unsigned int segments)
{
    if (segments <= kMaxCurveSegments)
        return false;
    log("DrawPrimitives::%s: %u segments are more than a curve is drawn with; use at most %u", call, segments,
        kMaxCurveSegments);
    return true;
}

GLProgram* s_shader = nullptr;
int s_colorLocation = -1;
int s_pointSizeLocation = -1;
float s_pointSize = 1.0f;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
bool s_initialized = false;

// s_initialized is set only once the program is there, so a failed fetch makes this draw do
// nothing and the next one try again.
bool lazyInit()
{
    if (!s_initialized) {
        s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        if (!s_shader)
            return false;
        // Keeps a reference of our own, given back in free, so that the pointer and the uniform
        // locations stay valid between draws.
        s_shader->retain();
        s_colorLocation = s_shader->getUniformLocation("u_color");
        s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
        s_initialized = true;
    }
    return true;
}

// One draw from client memory with the shared program.
void drawArrays(GL::DrawMode mode, const Vec2* vertices, unsigned int count, const Color4F& color, bool withPointSize)
{
    // Null points or a zero count end here, before the program is fetched or any GL state is
    // touched.
    if (!vertices || count == 0 || !lazyInit())
        return;
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    // Passes one vec4 by the address of its first channel, which relies on r, g, b and a lying
    // next to each other.
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);
    if (withPointSize)
        s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    // Stride 0 means tightly packed points. GL reads client memory during the draw call, so the
    // callers' arrays need to live only until this function returns.
    GL::setMemoryAttribs({{GLProgram::VERTEX_ATTRIB_POSITION, 2, GL::AttribType::FLOAT, false, 0, vertices}});
    GL::drawArrays(mode, 0, static_cast<int>(count));
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
}

} // namespace

// Clearing the pointer makes a second call harmless. Colour and point size are kept for the draws
// that follow.
void free()
{
    if (s_shader)
        s_shader->release();
    s_shader = nullptr;
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    s_initialized = false;
}

void setDrawColor4F(float r, float g, float b, float a)
{
    s_color = Color4F(r, g, b, a);
}

void setDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // Maps 0..255 to 0..1: 255 becomes 1.0 and 51 becomes 0.2.
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize)
{
    // The factor is applied when the size is set, not when it is drawn: 4 points at a factor of 2
    // are stored as 8, and a later change of factor leaves that 8 alone.
    s_pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

void drawPoint(const Vec2& point)
{
    drawArrays(GL::DrawMode::POINTS, &point, 1, s_color, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    drawArrays(GL::DrawMode::POINTS, points, numberOfPoints, s_color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 vertices[2] = {origin, destination};
    drawArrays(GL::DrawMode::LINES, vertices, 2, s_color, false);
}

void drawRect(Vec2 origin, Vec2 destination)
{
    // Four separate line draws, so one rectangle counts as four batches and eight vertices.
    drawLine(origin, Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), destination);
    drawLine(destination, Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), origin);
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    // The corners run around the outline, so the fan in drawSolidPoly gives triangles 0-1-2 and
    // 0-2-3; a crossed order would not fill the rectangle.
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon)
{
    // A loop adds the edge from the last vertex back to the first, so the caller need not repeat
    // the first one.
    drawArrays(closePolygon ? GL::DrawMode::LINE_LOOP : GL::DrawMode::LINE_STRIP, vertices, numOfVertices, s_color,
               false);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color)
{
    // The fan spreads from the first point, which fills convex outlines; a concave one can be
    // filled beyond its edge. The colour is the argument, not the shared one.
    drawArrays(GL::DrawMode::TRIANGLE_FAN, poli, numberOfPoints, color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    if (segmentsRefused("drawCircle", segments))
        return;
    auto points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // The rim takes segments + 1 points and the line to the centre one more: 8 segments draw 9 or
    // 10 vertices.
    if (points)
        drawArrays(GL::DrawMode::LINE_STRIP, points.get(), drawLineToCenter ? segments + 2 : segments + 1, s_color,
                   false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY)
{
    if (segmentsRefused("drawSolidCircle", segments))
        return;
    auto points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points)
        drawArrays(GL::DrawMode::TRIANGLE_FAN, points.get(), segments + 1, s_color, false);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    if (segmentsRefused("drawQuadBezier", segments))
        return;
    auto points = quadBezierPoints(origin, control, destination, segments);
    if (points)
        drawArrays(GL::DrawMode::LINE_STRIP, points.get(), segments + 1, s_color, false);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    if (segmentsRefused("drawCubicBezier", segments))
        return;
    auto points = cubicBezierPoints(origin, control1, control2, destination, segments);
    if (points)
        drawArrays(GL::DrawMode::LINE_STRIP, points.get(), segments + 1, s_color, false);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    if (segmentsRefused("drawCardinalSpline", segments))
        return;
    auto points = cardinalSplinePoints(config, tension, segments);
    if (points)
        drawArrays(GL::DrawMode::LINE_STRIP, points.get(), segments + 1, s_color, false);
}

void drawCatmullRom(PointArray* points, unsigned int segments)
{
    // A Catmull-Rom spline is a cardinal spline with tension 0.5.
    drawCardinalSpline(points, 0.5f, segments);
}

} // namespace DrawPrimitives
} // namespace kite
