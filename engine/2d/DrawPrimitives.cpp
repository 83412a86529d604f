#include "2d/DrawPrimitives.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <new>

#include "2d/PointArray.h"
#include "base/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {
namespace DrawPrimitives {

namespace {

constexpr float kTwoPi = 6.2831855f;

GLProgram* s_shader = nullptr;
int s_colorLocation = -1;
int s_pointSizeLocation = -1;
float s_pointSize = 1.0f;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
bool s_initialized = false;

bool lazyInit()
{
    if (!s_initialized) {
        s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        if (!s_shader)
            return false;
        s_shader->retain();
        s_colorLocation = s_shader->getUniformLocation("u_color");
        s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
        s_initialized = true;
    }
    return true;
}

// One draw from client memory with the shared program.
void drawArrays(GLenum mode, const Vec2* vertices, unsigned int count, const Color4F& color, bool withPointSize)
{
    if (!vertices || count == 0 || !lazyInit())
        return;
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);
    if (withPointSize)
        s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // Client-side vertices: no buffer may stay bound to the array target.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
}

std::unique_ptr<Vec2[]> scratchPoints(size_t count)
{
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[count]());
}

// Rim points 0 .. segments, then the centre: segments + 2 points, or null.
std::unique_ptr<Vec2[]> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                                     float scaleY)
{
    if (segments == 0 || segments > (1u << 28))
        return nullptr;
    auto points = scratchPoints(segments + 2);
    if (!points)
        return nullptr;
    const float step = kTwoPi / segments;
    for (unsigned int i = 0; i <= segments; ++i) {
        const float theta = step * i + angle;
        points[i] = Vec2(center.x + std::cos(theta) * radius * scaleX, center.y + std::sin(theta) * radius * scaleY);
    }
    points[segments + 1] = center;
    return points;
}

} // namespace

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
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize)
{
    s_pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

void drawPoint(const Vec2& point)
{
    drawArrays(GL_POINTS, &point, 1, s_color, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    drawArrays(GL_POINTS, points, numberOfPoints, s_color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 vertices[2] = {origin, destination};
    drawArrays(GL_LINES, vertices, 2, s_color, false);
}

void drawRect(Vec2 origin, Vec2 destination)
{
    drawLine(origin, Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), destination);
    drawLine(destination, Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), origin);
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon)
{
    drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices, s_color, false);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color)
{
    drawArrays(GL_TRIANGLE_FAN, poli, numberOfPoints, color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    auto points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points)
        drawArrays(GL_LINE_STRIP, points.get(), drawLineToCenter ? segments + 2 : segments + 1, s_color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY)
{
    auto points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points)
        drawArrays(GL_TRIANGLE_FAN, points.get(), segments + 1, s_color, false);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    if (segments == 0 || segments > (1u << 28))
        return;
    auto points = scratchPoints(segments + 1);
    if (!points)
        return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1 - t;
        points[i] = Vec2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                         u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
        t += 1.0f / segments;
    }
    points[segments] = destination;
    drawArrays(GL_LINE_STRIP, points.get(), segments + 1, s_color, false);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    if (segments == 0 || segments > (1u << 28))
        return;
    auto points = scratchPoints(segments + 1);
    if (!points)
        return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1 - t;
        const float w0 = powf(u, 3);
        const float w1 = 3.0f * u * u * t;
        const float w2 = 3.0f * u * t * t;
        const float w3 = t * t * t;
        points[i] = Vec2(w0 * origin.x + w1 * control1.x + w2 * control2.x + w3 * destination.x,
                         w0 * origin.y + w1 * control1.y + w2 * control2.y + w3 * destination.y);
        t += 1.0f / segments;
    }
    points[segments] = destination;
    drawArrays(GL_LINE_STRIP, points.get(), segments + 1, s_color, false);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    // An empty array has no point to give.
    if (!config || config->count() == 0 || segments == 0 || segments > (1u << 28))
        return;
    auto points = scratchPoints(segments + 1);
    if (!points)
        return;
    const ssize_t n = config->count();
    const float deltaT = 1.0f / n;
    for (unsigned int j = 0; j <= segments; ++j) {
        float lt = static_cast<float>(j) / segments;
        ssize_t p;
        if (lt == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            p = static_cast<ssize_t>(lt / deltaT);
            lt = (lt - deltaT * p) / deltaT;
        }
        Vec2 pp0 = config->getControlPointAtIndex(p - 1);
        Vec2 pp1 = config->getControlPointAtIndex(p);
        Vec2 pp2 = config->getControlPointAtIndex(p + 1);
        Vec2 pp3 = config->getControlPointAtIndex(p + 2);
        points[j] = ktCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
    }
    drawArrays(GL_LINE_STRIP, points.get(), segments + 1, s_color, false);
}

void drawCatmullRom(PointArray* points, unsigned int segments)
{
    drawCardinalSpline(points, 0.5f, segments);
}

} // namespace DrawPrimitives
} // namespace kite
