#pragma once

#include "base/Types.h"
#include "math/Vec2.h"

namespace kite {

class PointArray;

// Immediate drawing for debugging and script drawing callbacks: every call issues its GL draw at
// once, in the coordinates of the director's current model-view matrix, with one shared program
// and colour. Only valid while the renderer is drawing (inside a render command). Main thread only.
namespace DrawPrimitives {

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(Vec2 origin, Vec2 destination);
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

void setDrawColor4F(float r, float g, float b, float a);
void setDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// In points: scaled by the director's content scale factor.
void setPointSize(float pointSize);

// Lets go of the program; the next drawing call fetches it again.
void free();

} // namespace DrawPrimitives
} // namespace kite
