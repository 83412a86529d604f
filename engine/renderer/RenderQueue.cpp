/*
 * Holds the borrowed command pointers of one queue: they are sorted once before drawing, then
 * emptied when the frame ends. The GL state saved before a queue is drawn is put back after it.
 */
#include "renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "renderer/GLStateCache.h"
#include "renderer/RenderCommand.h"

namespace kite {

bool compareRenderCommand(RenderCommand* a, RenderCommand* b)
{
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool compare3DCommand(RenderCommand* a, RenderCommand* b)
{
    return a->getDepth() > b->getDepth();
}

size_t RenderQueue::size() const
{
    size_t total = 0;
    for (const auto& list : _commands)
        total += list.size();
    return total;
}

void RenderQueue::sort()
{
    // std::sort is not stable, so commands of equal depth or equal global order may change places.
    std::sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(), compare3DCommand);
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), compareRenderCommand);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), compareRenderCommand);
}

void RenderQueue::clear()
{
    for (auto& list : _commands)
        list.clear();
}

void RenderQueue::replace(const RenderCommand* command, RenderCommand* with)
{
    // std::replace deduces one type for both values, hence the cast; the command is only compared
    // by address, so it may be half destroyed.
    for (auto& list : _commands)
        std::replace(list.begin(), list.end(), const_cast<RenderCommand*>(command), with);
}

// There is one saved state per queue, so a second save before the restore overwrites the first.
void RenderQueue::saveRenderState()
{
    _isDepthEnabled = GL::isDepthTestEnabled();
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    _isDepthWrite = GL::isDepthWriteEnabled();
}

void RenderQueue::restoreRenderState()
{
    if (_isCullEnabled)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    GL::enableDepthTest(_isDepthEnabled);
    GL::depthMask(_isDepthWrite);
}

} // namespace kite
