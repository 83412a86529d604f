#pragma once

#include "renderer/RenderCommand.h"

namespace kite {

// Stands in its queue for a render queue of its own, which the owner's children fill between
// Renderer::pushGroup and Renderer::popGroup. Needs the director's renderer.
class GroupCommand : public RenderCommand
{
public:
    GroupCommand();
    ~GroupCommand() override;

    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID;
};

} // namespace kite
