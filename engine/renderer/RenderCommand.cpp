#include "renderer/RenderCommand.h"

#include "renderer/RenderHost.h"
#include "renderer/Renderer.h"
#include "math/Mat4.h"

namespace kite {

void RenderCommand::init3D(const Mat4& modelViewTransform)
{
    // The depth is measured in the visiting camera's view; with no camera visiting it keeps its last value.
    _is3D = true;
    if (const RenderHost* host = RenderHost::peek())
        host->getDepthInVisitingView(modelViewTransform, _depth);
}

void RenderCommand::leaveQueue()
{
    Renderer::forgetCommand(this, _queuedFrame.frame);
}

} // namespace kite
