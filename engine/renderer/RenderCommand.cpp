#include "renderer/RenderCommand.h"

#include "math/Mat4.h"

namespace kite {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    (void)modelViewTransform;
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        // The depth is measured in the visiting camera's view; with no camera visiting (there are no
        // cameras yet) it keeps its last value.
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.f;
    }
}

} // namespace kite
