#pragma once

#include <algorithm>
#include <cmath>

#include "math/Mat4.h"
#include "math/Size.h"
#include "renderer/RenderHost.h"

namespace kite {

// Renderer::checkVisibility; inline for the visit of plain sprites, which asks it for every moved one.
inline bool ktCheckVisibility(const Mat4& transform, const Size& size)
{
    // Only the scene's default camera culls.
    Size winSize;
    if (!RenderHost::get()->getCullingWinSize(winSize))
        return true;
    const float halfScreenWidth = winSize.width / 2;
    const float halfScreenHeight = winSize.height / 2;

    const float hx = size.width / 2;
    const float hy = size.height / 2;
    // The centre is transform × (hx, hy, 0, 1), written out.
    const float* m = transform.m;
    float centreX = m[0] * hx + m[4] * hy + m[12];
    float centreY = m[1] * hx + m[5] * hy + m[13];
    centreX -= halfScreenWidth;
    centreY -= halfScreenHeight;

    const float halfWidthOnScreen = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float halfHeightOnScreen = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));
    return std::fabs(centreX) - halfWidthOnScreen < halfScreenWidth &&
           std::fabs(centreY) - halfHeightOnScreen < halfScreenHeight;
}

} // namespace kite
