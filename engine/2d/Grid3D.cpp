/*
 * Builds a mesh of shared vertices over the captured picture and lets effects move them, while a
 * second array keeps the positions an effect starts from. calculateVertexPoints numbers the
 * vertices column by column, and getOriginalVertex and setVertex repeat that formula, so the three
 * must change together. beforeBlit and afterBlit run around the draw in GridBase::afterDraw and
 * lend it depth testing when asked.
 */
#include "2d/Grid3D.h"

#include <algorithm>
#include <new>

#include "renderer/GLStateCache.h"

namespace kite {

Grid3D* Grid3D::create(const Size& gridSize)
{
    return ktCreate(new (std::nothrow) Grid3D(), [&](Grid3D* grid) { return grid->initWithSize(gridSize); });
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return ktCreate(new (std::nothrow) Grid3D(),
                    [&](Grid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

Grid3D::~Grid3D() = default;

void Grid3D::calculateVertexPoints()
{
    const int columns = meshColumns();
    const int rows = meshRows();
    const size_t points = static_cast<size_t>(columns + 1) * static_cast<size_t>(rows + 1);
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (!allocateMesh("Grid3D", points, cells * 6))
        return;

    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const size_t idx = static_cast<size_t>(y) * columns + x;
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;

            // With 2 rows, the cell at x = 1, y = 0 gets corners 3, 6, 7 and 4. The casts lose
            // nothing, because allocateMesh has refused meshes above 65,536 vertices.
            const unsigned short a = static_cast<unsigned short>(x * (rows + 1) + y);
            const unsigned short b = static_cast<unsigned short>((x + 1) * (rows + 1) + y);
            const unsigned short c = static_cast<unsigned short>((x + 1) * (rows + 1) + (y + 1));
            const unsigned short d = static_cast<unsigned short>(x * (rows + 1) + (y + 1));
            const unsigned short cell[6] = {a, b, d, b, c, d};
            std::copy(cell, cell + 6, _indices + idx * 6);

            setMeshVertex(a, x1, y1);
            setMeshVertex(b, x2, y1);
            setMeshVertex(c, x2, y2);
            setMeshVertex(d, x1, y2);
        }
    }
    keepOriginalVertices();
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const
{
    // Three floats a vertex: in a grid 2 high, point (1, 1) starts at (1 * 3 + 1) * 3 = 12. pos
    // must be a whole grid point of a built mesh.
    const int index = static_cast<int>((pos.x * (_gridSize.height + 1) + pos.y) * 3);
    return Vec3(_originalVertices[index], _originalVertices[index + 1], _originalVertices[index + 2]);
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex)
{
    const int index = static_cast<int>((pos.x * (_gridSize.height + 1) + pos.y) * 3);
    _vertices[index] = vertex.x;
    _vertices[index + 1] = vertex.y;
    _vertices[index + 2] = vertex.z;
}

void Grid3D::beforeBlit()
{
    if (!_needDepthTestForBlit)
        return;
    // afterBlit puts these two back, and it tests the flag again, so the flag must not change
    // between the two calls.
    _oldDepthTestValue = GL::isDepthTestEnabled();
    _oldDepthWriteValue = GL::isDepthWriteEnabled();
    GL::enableDepthTest(true);
    GL::depthMask(true);
}

void Grid3D::afterBlit()
{
    if (!_needDepthTestForBlit)
        return;
    GL::enableDepthTest(_oldDepthTestValue);
    GL::depthMask(_oldDepthWriteValue);
}

} // namespace kite
