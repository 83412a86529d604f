/*
 * Builds and draws a mesh in which neighbouring tiles share no vertices, so that one tile can move
 * without dragging the next. The build fills the positions and indices and then keeps a copy of
 * the positions. Effects read a tile's resting place from that copy and write its new place to the
 * live vertices, so repeated steps do not add up. Tile access does no range check and needs a mesh
 * that has been built.
 */
#include "2d/TiledGrid3D.h"

#include <algorithm>
#include <new>

#include "renderer/Renderer.h"

namespace kite {

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    return ktCreate(new (std::nothrow) TiledGrid3D(), [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize); });
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return ktCreate(new (std::nothrow) TiledGrid3D(),
                    [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

TiledGrid3D::~TiledGrid3D() = default;

void TiledGrid3D::calculateVertexPoints()
{
    const int columns = meshColumns();
    const int rows = meshRows();
    const size_t tiles = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // Four vertices a tile.
    if (!allocateMesh("TiledGrid3D", tiles * 4, tiles * 6))
        return;

    // Columns form the outer loop, which gives tile (x, y) the index that getOriginalTile and
    // setTile compute.
    size_t vertex = 0;
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;
            // The corner order is bottom left, bottom right, top left, top right; both tile
            // accessors and the indices below depend on it.
            setMeshVertex(vertex++, x1, y1);
            setMeshVertex(vertex++, x2, y1);
            setMeshVertex(vertex++, x1, y2);
            setMeshVertex(vertex++, x2, y2);
        }
    }
    // Two triangles a tile: tile 2 starts at vertex 8 and gets 8, 9, 10 and 9, 10, 11.
    for (size_t i = 0; i < tiles; ++i) {
        const unsigned short first = static_cast<unsigned short>(i * 4);
        const unsigned short tile[6] = {first,
                                        static_cast<unsigned short>(first + 1),
                                        static_cast<unsigned short>(first + 2),
                                        static_cast<unsigned short>(first + 1),
                                        static_cast<unsigned short>(first + 2),
                                        static_cast<unsigned short>(first + 3)};
        std::copy(tile, tile + 6, _indices + i * 6);
    }
    // Comes last, when all positions are in place, since getOriginalTile reads the kept copy.
    keepOriginalVertices();
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const
{
    // A tile takes 12 floats, four corners of three: in a grid 3 rows high, tile (2, 1) starts at
    // (3 * 2 + 1) * 12 = 84.
    const int index = static_cast<int>((_gridSize.height * pos.x + pos.y) * 12);
    const float* v = _originalVertices + index;
    Quad3 result;
    result.bl = Vec3(v[0], v[1], v[2]);
    result.br = Vec3(v[3], v[4], v[5]);
    result.tl = Vec3(v[6], v[7], v[8]);
    result.tr = Vec3(v[9], v[10], v[11]);
    return result;
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords)
{
    // The same offset as in getOriginalTile, but into the live vertices; the originals stay as
    // they were.
    const int index = static_cast<int>((_gridSize.height * pos.x + pos.y) * 12);
    float* v = _vertices + index;
    const Vec3* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (const Vec3* corner : corners) {
        *v++ = corner->x;
        *v++ = corner->y;
        *v++ = corner->z;
    }
}

void TiledGrid3D::blit()
{
    if (!drawMesh())
        return;
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // Reports the number of indices, so a corner used by both triangles of a tile counts twice.
    renderer->addDrawnVertices(static_cast<int64_t>(_indexCount));
}

} // namespace kite
