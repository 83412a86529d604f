#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "renderer/CustomCommand.h"

namespace kite {

// A node whose drawing is a script function: each frame it queues one render command, and when
// the renderer runs it the node's GLNodeDraw handler gets the node's transform (16 numbers) and
// the transform flags. The node sets no GL state of its own. Main thread only.
class GLNode : public Node
{
public:
    static GLNode* create();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The command's function: calls the script's draw function, if any.
    void onDraw(const Mat4& transform, uint32_t flags);

protected:
    GLNode() = default;
    ~GLNode() override = default;

    CustomCommand _renderCmd;
};

} // namespace kite
