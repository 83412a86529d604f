/*
 * Reads a rotation out of a matrix; a degenerate matrix leaves dst unwritten.
 */
#include "math/Quaternion.h"

#include "math/Mat4.h"

namespace kite {

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    m.getRotation(dst);
}

} // namespace kite
