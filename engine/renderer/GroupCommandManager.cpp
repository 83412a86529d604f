/*
 * Keeps released ids on a stack, so the queue given back last is the first to be used again; no
 * queue is destroyed here.
 */
#include "renderer/GroupCommandManager.h"

#include "renderer/Renderer.h"

namespace kite {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

int GroupCommandManager::getGroupID()
{
    if (!_unusedIDs.empty()) {
        const int id = _unusedIDs.back();
        _unusedIDs.pop_back();
        return id;
    }
    return _renderer->createRenderQueue();
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _unusedIDs.push_back(groupID);
}

} // namespace kite
