/*
 * Bends a grid of vertices around a cone to show a page being turned. getGrid supplies the mesh,
 * and update places every vertex anew from its original position, so a frame depends on time alone
 * and not on the frame before.
 */
#include "2d/ActionPageTurn3D.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "2d/ActionMaking.h"
#include "2d/Grid3D.h"

namespace kite {

namespace {

constexpr float kPi = 3.1415927f;

} // namespace

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize)
{
    return detail::initAutoreleased(new (std::nothrow) PageTurn3D(),
                                    [&](PageTurn3D* a) { return a->initWithDuration(duration, gridSize); });
}

GridBase* PageTurn3D::getGrid()
{
    Grid3D* grid = Grid3D::create(_gridSize);
    if (grid)
        grid->setNeedDepthTestForBlit(true);
    return grid;
}

PageTurn3D* PageTurn3D::clone() const
{
    return create(_duration, _gridSize);
}

void PageTurn3D::update(float time)
{
    // The apex stays at -100 for the first quarter and then sinks faster and faster: at time 1, tt
    // is 0.75 and ay is -381.25.
    const float tt = std::max(0.0f, time - 0.25f);
    const float ay = -100 - 500 * tt * tt;
    // The cone narrows from a right angle at time 0, where the formulas below give back the
    // original x and y, through 45 degrees at time 0.25 to 0 at time 1.
    const float theta = kPi / 2 - std::sqrt(time) * kPi / 2;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    for (int i = 0; i <= w; ++i) {
        for (int j = 0; j <= h; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            Vec3 p = getOriginalVertex(pos);
            const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            const float alpha = std::asin(p.x / R);
            // The page lies flat at the end: a cone with no opening folds every point onto the
            // hinge instead of dividing by zero.
            const float beta = sinTheta > 0.0f ? alpha / sinTheta : 0.0f;
            const float cosBeta = std::cos(beta);

            // A point carried more than half a turn round the cone is pinned to x 0.
            p.x = static_cast<double>(beta) <= static_cast<double>(kPi) ? r * std::sin(beta) : 0.0f;
            p.y = R + ay - r * (1 - cosBeta) * sinTheta;
            p.z = std::max(0.5f, r * (1 - cosBeta) * cosTheta / 7);
            setVertex(pos, p);
        }
    }
}

} // namespace kite
