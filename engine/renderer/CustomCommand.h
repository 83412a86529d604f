#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace kite {

// A drawing step of the node's own: the renderer draws what is pending, then calls func.
class CustomCommand : public RenderCommand
{
public:
    CustomCommand();
    ~CustomCommand() override = default;

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    // The global order alone; the 3D flag and the depth stay as they are.
    void init(float globalZOrder);

    void execute();

    std::function<void()> func;
};

} // namespace kite
