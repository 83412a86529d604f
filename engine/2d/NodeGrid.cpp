/*
 * Draws a target and children through a grid effect by queueing a begin command, the content and
 * an end command into one render group. visit() only queues; the begin and end callbacks run
 * later, when the renderer executes the commands, so each checks again whether the grid is active.
 * The modelview stack, and the projection if the grid changed it, are put back before visit()
 * returns.
 */
#include "2d/NodeGrid.h"

#include <new>

#include "2d/GridBase.h"
#include "runtime/Director.h"
#include "renderer/Renderer.h"

namespace kite {

NodeGrid* NodeGrid::create()
{
    return ktCreate(new (std::nothrow) NodeGrid(), [&](NodeGrid* node) { return node->init(); });
}

NodeGrid::~NodeGrid()
{
    if (_nodeGrid)
        _nodeGrid->release();
    if (_gridTarget)
        _gridTarget->release();
}

void NodeGrid::setTarget(Node* target)
{
    // The old target may hold the only reference to this node: it is let go last.
    ktRetainAssign(_gridTarget, target);
}

void NodeGrid::setGrid(GridBase* grid)
{
    ktRetainAssign(_nodeGrid, grid);
}

void NodeGrid::onGridBeginDraw()
{
    if (_nodeGrid && _nodeGrid->isActive())
        _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw()
{
    if (_nodeGrid && _nodeGrid->isActive())
        _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const bool dirty = (parentFlags & TRANSFORM_CHANGED_FLAG) || _transformChanged;
    if (dirty)
        _modelView = transform(parentTransform);
    _transformChanged = false;
    const uint32_t flags = dirty ? TRANSFORM_CHANGED_FLAG : 0;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // From here to popGroup() commands land in this group's own queue, which keeps begin, content
    // and end together.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    // Read once, so the projection is restored exactly when it was changed, even if a child's
    // visit switches the grid on or off.
    const bool gridActive = _nodeGrid && _nodeGrid->isActive();
    Director::Projection beforeProjectionType = Director::Projection::_3D;
    if (gridActive) {
        beforeProjectionType = director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this]() { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    // The target is visited like a child, with this node's matrix as its parent transform, and
    // before the real children.
    if (_gridTarget)
        _gridTarget->visit(renderer, _modelView, flags);

    visitChildrenAndDraw(renderer, flags);

    if (gridActive)
        director->setProjection(beforeProjectionType);

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this]() { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);

    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

} // namespace kite
