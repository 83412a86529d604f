#include "renderer/GroupCommand.h"

#include "renderer/RenderHost.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/Renderer.h"

namespace kite {

namespace {
GroupCommandManager* manager()
{
    return RenderHost::get()->getRenderer()->getGroupCommandManager();
}
} // namespace

GroupCommand::GroupCommand()
{
    _type = Type::GROUP_COMMAND;
    _renderQueueID = manager()->getGroupID();
}

GroupCommand::~GroupCommand()
{
    // The director may be gone (and its renderer with every queue) at the end of the process.
    if (RenderHost* host = RenderHost::peek())
        host->getRenderer()->getGroupCommandManager()->releaseGroupID(_renderQueueID);
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    GroupCommandManager* groups = manager();
    groups->releaseGroupID(_renderQueueID);
    _renderQueueID = groups->getGroupID();
}

} // namespace kite
