#include "renderer/RenderCommand.h"

#include "renderer/RenderHost.h"
#include "math/Mat4.h"

namespace kite {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        // The depth is measured in the visiting camera's view; with no camera visiting it keeps its
        // last value.
        _is3D = true;
        if (const RenderHost* host = RenderHost::peek())
            host->getDepthInVisitingView(modelViewTransform, _depth);
    } else {
        _is3D = false;
        _depth = 0.f;
    }
}

} // namespace kite
