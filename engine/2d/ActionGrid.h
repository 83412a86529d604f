#pragma once

#include "2d/Action.h"
#include "base/Types.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace kite {

class GridBase;
class Grid3D;
class Node;
class NodeGrid;
class TiledGrid3D;

// An interval action that distorts the picture of a NodeGrid through the node's grid. At start it
// gives the node a fresh grid of its size, unless the node's grid is kept for reuse. The grid stays
// active after the action: a StopGrid restores normal drawing.
class GridAction : public ActionInterval
{
public:
    bool initWithDuration(float duration, const Size& gridSize);

    GridAction* clone() const override { return nullptr; }
    // The same effect played backwards in time.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    // Forgets the node, which may go while a script keeps the action; the node's grid stays as it is.
    void stop() override;

    // A new autoreleased grid of the action's size; null here.
    virtual GridBase* getGrid();

protected:
    GridAction() = default;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr; // not retained; null when the target is not a NodeGrid
};

// Base of the vertex effects: a Grid3D of (width + 1) x (height + 1) points.
class Grid3DAction : public GridAction
{
public:
    GridBase* getGrid() override;

    // Zero, and writes are dropped, for a point outside the node's grid (a reused grid of another
    // size or kind).
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

protected:
    Grid3DAction() = default;
    Grid3D* nodeGrid3D() const;
};

// Base of the tile effects: a TiledGrid3D of width x height independent quads.
class TiledGrid3DAction : public GridAction
{
public:
    GridBase* getGrid() override;

    // A zero quad, and writes are dropped, for a tile outside the node's grid.
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

protected:
    TiledGrid3DAction() = default;
    TiledGrid3D* nodeTiledGrid() const;
};

// Deactivates the target's grid, so it draws normally again.
class StopGrid : public ActionInstant
{
public:
    static StopGrid* create();

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    StopGrid() = default;
};

// Lets the next grid actions continue from the current distorted grid.
class ReuseGrid : public ActionInstant
{
public:
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);

    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

protected:
    ReuseGrid() = default;

    int _times = 0;
};

} // namespace kite
