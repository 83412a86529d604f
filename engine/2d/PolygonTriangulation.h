#pragma once

#include <vector>

#include "math/Vec2.h"

namespace kite {

// Constrained Delaunay triangulation of the inside of a closed outline (the last point joins the
// first). On success `corners` receives three points per triangle, each triangle counter-clockwise;
// a crossing outline is filled by the even-odd rule. False, with `corners` empty, when the outline
// encloses no area.
bool triangulateOutline(const std::vector<Vec2>& outline, std::vector<Vec2>& corners);

} // namespace kite
