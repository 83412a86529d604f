#include "renderer/RenderCommand.h"

#include "2d/Camera.h"
#include "math/Mat4.h"

namespace kite {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        // The depth is measured in the visiting camera's view; with no camera visiting it keeps its
        // last value.
        _is3D = true;
        if (const Camera* camera = Camera::getVisitingCamera())
            _depth = camera->getDepthInView(modelViewTransform);
    } else {
        _is3D = false;
        _depth = 0.f;
    }
}

} // namespace kite
