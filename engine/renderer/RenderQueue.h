#pragma once

#include <cstddef>
#include <vector>

#include "renderer/RenderCommand.h"

namespace kite {

// The commands of one render queue in five sub-lists, drawn in this order.
class RenderQueue
{
public:
    enum QUEUE_GROUP
    {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    RenderQueue() = default;

    // Files the command under its global order (NaN counts as 0) and, at order 0, its 3D flags. Inline: it
    // runs once per queued command.
    void push_back(RenderCommand* command)
    {
        const float z = command->getGlobalOrder();
        if (z < 0)
            _commands[GLOBALZ_NEG].push_back(command);
        else if (z > 0)
            _commands[GLOBALZ_POS].push_back(command);
        else if (command->is3D())
            _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
        else
            _commands[GLOBALZ_ZERO].push_back(command);
    }
    size_t size() const;
    // Transparent 3D back to front; negative and positive by global order. The others keep the order
    // in which the commands came.
    void sort();
    // Empties the lists; they keep their capacity.
    void clear();
    // Puts with in every place that command holds.
    void replace(const RenderCommand* command, RenderCommand* with);

    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
    size_t getSubQueueSize(QUEUE_GROUP group) const { return _commands[group].size(); }

    // Records and restores face culling, depth testing and the depth write mask.
    void saveRenderState();
    void restoreRenderState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    unsigned char _isDepthWrite = 0;
};

// Ascending global order.
bool compareRenderCommand(RenderCommand* a, RenderCommand* b);
// Greater depth first.
bool compare3DCommand(RenderCommand* a, RenderCommand* b);

} // namespace kite
