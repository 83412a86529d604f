#pragma once

namespace kite {

class Vec2;

// Turns the polyline points[0 .. offset + nuPoints - 1] into a triangle strip of the given
// stroke width: vertices[2i] and vertices[2i + 1] are written for the points from offset on.
void ktVertexLineToPolygon(Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int nuPoints);

// Whether line AB meets line CD; T receives where, as the fraction of the way from A to B. T is
// left alone when the lines are parallel or degenerate.
bool ktVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T);

} // namespace kite
