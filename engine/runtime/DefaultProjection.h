#pragma once

#include "math/Mat4.h"

namespace kite {

// The director's 3D projection for a window of width × height points: a 60° perspective looking down at
// the window's centre from where a point of the plane z = 0 covers one pixel.
Mat4 defaultPerspectiveProjection(float width, float height);

} // namespace kite
