/*
 * Defines the zero size and a comparison that tolerates differences below FLT_EPSILON.
 */
#include "math/Size.h"

#include <cfloat>
#include <cmath>

namespace kite {

const Size Size::ZERO(0.0f, 0.0f);

bool Size::equals(const Size& target) const
{
    return std::fabs(width - target.width) < FLT_EPSILON && std::fabs(height - target.height) < FLT_EPSILON;
}

} // namespace kite
