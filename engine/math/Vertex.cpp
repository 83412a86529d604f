/*
 * Widens a polyline into a triangle strip by placing two vertices on opposite sides of each point,
 * half a stroke away. A first pass picks the offset direction from the neighbouring points. A
 * second pass checks each pair against the one before it, using the line intersection below, and
 * swaps pairs that ended up on the wrong sides.
 */
#include "math/Vertex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "math/Vec2.h"

namespace kite {

namespace {

// A quarter turn counter-clockwise with y up: (1, 0) becomes (0, 1).
Vec2 perp(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

} // namespace

// With offset above 0, the swap pass starts from the pair of point offset - 1, so vertices must
// still hold that pair from an earlier call.
void ktVertexLineToPolygon(Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int nuPoints)
{
    const unsigned int n = offset + nuPoints;
    if (n <= 1)
        return;

    const float halfWidth = stroke * 0.5f;
    for (unsigned int i = offset; i < n; ++i) {
        const Vec2& p = points[i];
        Vec2 e;
        if (i == 0) {
            e = perp((points[0] - points[1]).getNormalized());
        } else if (i == n - 1) {
            e = perp((points[n - 2] - points[n - 1]).getNormalized());
        } else {
            const Vec2 u = (points[i + 1] - p).getNormalized();
            const Vec2 v = (points[i - 1] - p).getNormalized();
            // Rounding can push the dot product of two unit vectors past ±1, where acos has no value.
            const float cosine = std::clamp(u.x * v.x + u.y * v.y, -1.0f, 1.0f);
            // The angle between the two neighbours seen from p; straight on is 180 degrees. There
            // u + v nearly cancels and gives no usable bisector, so the last branch takes the
            // normal of the chord between the neighbours.
            const float angle = std::acos(cosine);
            const Vec2 bisector = ((u + v) / 2.0f).getNormalized();
            if (angle < 1.2217305f) // 70 degrees
                e = perp(bisector);
            else if (angle < 2.9670596f) // 170 degrees
                e = bisector;
            else
                e = perp((points[i + 1] - points[i - 1]).getNormalized());
        }
        vertices[2 * i] = p + e * halfWidth;
        vertices[2 * i + 1] = p - e * halfWidth;
    }

    // Where consecutive pairs came out crossed, the strip would twist: swap the later pair.
    for (unsigned int i = offset > 0 ? offset - 1 : 0; i + 1 < n; ++i) {
        const Vec2& p1 = vertices[2 * i];
        const Vec2& q1 = vertices[2 * i + 1];
        Vec2& r = vertices[2 * i + 2];
        Vec2& s = vertices[2 * i + 3];
        float t = 0.0f;
        // These are the diagonals of the quad, which cross when the pairs are in matching order. A
        // swap changes r and s in place, so the next round compares against the corrected pair.
        const bool crossed = ktVertexLineIntersect(p1.x, p1.y, s.x, s.y, q1.x, q1.y, r.x, r.y, &t);
        if (!crossed || t < 0.0f || t > 1.0f)
            std::swap(r, s);
    }
}

bool ktVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T)
{
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy))
        return false;

    const float distanceAB = std::sqrt((Bx - Ax) * (Bx - Ax) + (By - Ay) * (By - Ay));
    const float theCos = (Bx - Ax) / distanceAB;
    const float theSin = (By - Ay) / distanceAB;

    // Move A to the origin and turn AB onto the x axis.
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;
    // Kept apart because the next line still needs the old Cx.
    const float newCx = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newCx;
    const float newDx = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newDx;

    // Equal heights above AB mean parallel lines, and would make the divisor below zero. Otherwise
    // the crossing lies on the x axis: with AB from (0, 0) to (10, 0), C (4, -2) and D (8, 2) it
    // is at 6, so T is 0.6.
    if (Cy == Dy)
        return false;

    *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distanceAB;
    return true;
}

} // namespace kite
