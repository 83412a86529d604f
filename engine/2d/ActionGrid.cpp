/*
 * Puts a grid on a NodeGrid for an effect to bend, and gives effects checked access to it. When an
 * action starts, the virtual getGrid builds a grid of points or of tiles, which goes on the node
 * unless the present one is marked for reuse; an effect then reads original coordinates and writes
 * moved ones through the accessors. The node's grid outlives the action, so its reuse count and
 * active flag are how one action affects the next: ReuseGrid raises the count, StopGrid clears the
 * flag.
 */
#include "2d/ActionGrid.h"

#include <new>

#include "2d/ActionComposite.h"
#include "2d/ActionMaking.h"
#include "2d/Grid3D.h"
#include "2d/NodeGrid.h"
#include "2d/TiledGrid3D.h"

namespace kite {

namespace {

// The extra is 1 for vertices and 0 for tiles, as there is one more point than cells along each
// axis: with a width of 4, x = 4 passes as a vertex (4 < 5) but fails as a tile (4 < 4).
bool insideGrid(const GridBase* grid, const Vec2& pos, float extra)
{
    const Size& size = grid->getGridSize();
    return pos.x >= 0 && pos.y >= 0 && pos.x < size.width + extra && pos.y < size.height + extra;
}

} // namespace

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _gridSize = gridSize;
    return true;
}

// Gives null when clone does, as the clone of this base class does.
ActionInterval* GridAction::reverse() const
{
    GridAction* copy = clone();
    if (!copy)
        return nullptr;
    // ReverseTime plays a clone of its own, so this one only lives in the autorelease pool.
    return ReverseTime::create(copy);
}

void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (!_gridNodeTarget)
        return;

    GridBase* newGrid = getGrid();
    GridBase* current = _gridNodeTarget->getGrid();
    // A grid kept for reuse is not replaced, even when it is inactive or of another size; only an
    // active one of equal size is told to reuse. The effect then works on whatever grid the node
    // has, so the accessors check its kind and bounds.
    if (current && current->getReuseGrid() > 0) {
        if (current->isActive() && current->getGridSize().width == _gridSize.width &&
            current->getGridSize().height == _gridSize.height)
            current->reuse();
        return;
    }
    if (current && current->isActive())
        current->setActive(false);
    _gridNodeTarget->setGrid(newGrid);
    // getGrid may give null, as it does in this class; then there is nothing to activate.
    if (newGrid)
        newGrid->setActive(true);
}

void GridAction::stop()
{
    // From here the accessors find no node, so reads give zero and writes do nothing until the
    // next start.
    _gridNodeTarget = nullptr;
    ActionInterval::stop();
}

GridBase* GridAction::getGrid()
{
    return nullptr;
}

// ---- Grid3DAction --------------------------------------------------------------

GridBase* Grid3DAction::getGrid()
{
    return Grid3D::create(_gridSize);
}

Grid3D* Grid3DAction::nodeGrid3D() const
{
    // Looked up on each call because the node's grid can be swapped; a tiled grid fails the cast
    // and gives null.
    return _gridNodeTarget ? dynamic_cast<Grid3D*>(_gridNodeTarget->getGrid()) : nullptr;
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& pos) const
{
    Grid3D* grid = nodeGrid3D();
    if (!grid || !insideGrid(grid, pos, 1))
        return Vec3::ZERO;
    return grid->getOriginalVertex(pos);
}

void Grid3DAction::setVertex(const Vec2& pos, const Vec3& vertex)
{
    Grid3D* grid = nodeGrid3D();
    if (grid && insideGrid(grid, pos, 1))
        grid->setVertex(pos, vertex);
}

// ---- TiledGrid3DAction ---------------------------------------------------------

GridBase* TiledGrid3DAction::getGrid()
{
    return TiledGrid3D::create(_gridSize);
}

TiledGrid3D* TiledGrid3DAction::nodeTiledGrid() const
{
    return _gridNodeTarget ? dynamic_cast<TiledGrid3D*>(_gridNodeTarget->getGrid()) : nullptr;
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& pos) const
{
    TiledGrid3D* grid = nodeTiledGrid();
    if (!grid || !insideGrid(grid, pos, 0))
        return Quad3{};
    return grid->getOriginalTile(pos);
}

void TiledGrid3DAction::setTile(const Vec2& pos, const Quad3& coords)
{
    TiledGrid3D* grid = nodeTiledGrid();
    if (grid && insideGrid(grid, pos, 0))
        grid->setTile(pos, coords);
}

// ---- StopGrid, ReuseGrid -------------------------------------------------------

StopGrid* StopGrid::create()
{
    return ktCreate(new (std::nothrow) StopGrid());
}

void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = node ? node->getGrid() : nullptr;
    if (grid && grid->isActive())
        grid->setActive(false);
}

StopGrid* StopGrid::clone() const
{
    return create();
}

StopGrid* StopGrid::reverse() const
{
    return clone();
}

ReuseGrid* ReuseGrid::create(int times)
{
    return detail::initAutoreleased(new (std::nothrow) ReuseGrid(),
                                    [&](ReuseGrid* a) { return a->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times)
{
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = node ? node->getGrid() : nullptr;
    // Adds to the count already there, so 1 with _times of 2 becomes 3; an inactive grid gains
    // nothing.
    if (grid && grid->isActive())
        grid->setReuseGrid(grid->getReuseGrid() + _times);
}

ReuseGrid* ReuseGrid::clone() const
{
    return create(_times);
}

ReuseGrid* ReuseGrid::reverse() const
{
    return clone();
}

} // namespace kite
