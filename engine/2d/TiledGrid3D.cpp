#include "2d/TiledGrid3D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <new>

#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace kite {

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    TiledGrid3D* grid = new (std::nothrow) TiledGrid3D();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    TiledGrid3D* grid = new (std::nothrow) TiledGrid3D();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

TiledGrid3D::~TiledGrid3D()
{
    freeArrays();
}

void TiledGrid3D::freeArrays()
{
    delete[] _texCoordinates;
    delete[] _vertices;
    delete[] _originalVertices;
    delete[] _indices;
    _texCoordinates = _vertices = _originalVertices = nullptr;
    _indices = nullptr;
}

void TiledGrid3D::calculateVertexPoints()
{
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _pictureSizeInPixels.height;
    const int columns = std::max(0, static_cast<int>(_gridSize.width));
    const int rows = std::max(0, static_cast<int>(_gridSize.height));
    const size_t tiles = static_cast<size_t>(columns) * static_cast<size_t>(rows);

    freeArrays();
    // Four vertices a tile, and 16-bit indices reach 65,536 vertices.
    if (tiles > 16384) {
        log("TiledGrid3D: a %d x %d grid has more vertices than 16-bit indices reach", columns, rows);
        _meshReady = false;
        return;
    }
    _vertices = new (std::nothrow) float[tiles * 12 + 1]();
    _originalVertices = new (std::nothrow) float[tiles * 12 + 1]();
    _texCoordinates = new (std::nothrow) float[tiles * 8 + 1]();
    _indices = new (std::nothrow) unsigned short[tiles * 6 + 1]();
    if (!_vertices || !_originalVertices || !_texCoordinates || !_indices) {
        freeArrays();
        _meshReady = false;
        return;
    }
    _meshReady = true;

    float* vertex = _vertices;
    float* tex = _texCoordinates;
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;
            const float corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
            for (const auto& corner : corners) {
                *vertex++ = corner[0];
                *vertex++ = corner[1];
                *vertex++ = 0;
                *tex++ = corner[0] / width;
                *tex++ = _isTextureFlipped ? (imageH - corner[1]) / height : corner[1] / height;
            }
        }
    }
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
    std::copy(_vertices, _vertices + tiles * 12, _originalVertices);
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const
{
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
    if (!_vertices || !_shaderProgram)
        return;
    const int tiles = static_cast<int>(_gridSize.width) * static_cast<int>(_gridSize.height);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    glDrawElements(GL_TRIANGLES, tiles * 6, GL_UNSIGNED_SHORT, _indices);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(tiles * 6);
}

void TiledGrid3D::reuse()
{
    if (_reuseGrid <= 0 || !_vertices)
        return;
    const size_t tiles = static_cast<size_t>(static_cast<int>(_gridSize.width)) *
                         static_cast<size_t>(static_cast<int>(_gridSize.height));
    std::copy(_vertices, _vertices + tiles * 12, _originalVertices);
    --_reuseGrid;
}

} // namespace kite
