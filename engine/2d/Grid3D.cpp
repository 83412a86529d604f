#include "2d/Grid3D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <new>

#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace kite {

Grid3D* Grid3D::create(const Size& gridSize)
{
    Grid3D* grid = new (std::nothrow) Grid3D();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    Grid3D* grid = new (std::nothrow) Grid3D();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

Grid3D::~Grid3D()
{
    freeArrays();
}

void Grid3D::freeArrays()
{
    delete[] _texCoordinates;
    delete[] _vertices;
    delete[] _originalVertices;
    delete[] _indices;
    _texCoordinates = _vertices = _originalVertices = nullptr;
    _indices = nullptr;
}

void Grid3D::calculateVertexPoints()
{
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _pictureSizeInPixels.height;
    const int columns = std::max(0, static_cast<int>(_gridSize.width));
    const int rows = std::max(0, static_cast<int>(_gridSize.height));

    freeArrays();
    const size_t points = static_cast<size_t>(columns + 1) * static_cast<size_t>(rows + 1);
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // 16-bit indices reach 65,536 vertices.
    if (points > 65536) {
        log("Grid3D: a %d x %d grid has more vertices than 16-bit indices reach", columns, rows);
        _meshReady = false;
        return;
    }
    _vertices = new (std::nothrow) float[points * 3]();
    _originalVertices = new (std::nothrow) float[points * 3]();
    _texCoordinates = new (std::nothrow) float[points * 2]();
    _indices = new (std::nothrow) unsigned short[cells * 6 + 1]();
    if (!_vertices || !_originalVertices || !_texCoordinates || !_indices) {
        freeArrays();
        _meshReady = false;
        return;
    }
    _meshReady = true;

    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const size_t idx = static_cast<size_t>(y) * columns + x;
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;

            const unsigned short a = static_cast<unsigned short>(x * (rows + 1) + y);
            const unsigned short b = static_cast<unsigned short>((x + 1) * (rows + 1) + y);
            const unsigned short c = static_cast<unsigned short>((x + 1) * (rows + 1) + (y + 1));
            const unsigned short d = static_cast<unsigned short>(x * (rows + 1) + (y + 1));
            const unsigned short cell[6] = {a, b, d, b, c, d};
            std::copy(cell, cell + 6, _indices + idx * 6);

            const unsigned short corners[4] = {a, b, c, d};
            const Vec3 positions[4] = {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x2, y2, 0), Vec3(x1, y2, 0)};
            for (int i = 0; i < 4; ++i) {
                float* vertex = _vertices + corners[i] * 3;
                vertex[0] = positions[i].x;
                vertex[1] = positions[i].y;
                vertex[2] = positions[i].z;
                float* tex = _texCoordinates + corners[i] * 2;
                tex[0] = positions[i].x / width;
                tex[1] = _isTextureFlipped ? (imageH - positions[i].y) / height : positions[i].y / height;
            }
        }
    }
    std::copy(_vertices, _vertices + points * 3, _originalVertices);
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const
{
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
    _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWriteMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    _oldDepthWriteValue = depthWriteMask == GL_TRUE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Grid3D::afterBlit()
{
    if (!_needDepthTestForBlit)
        return;
    if (_oldDepthTestValue)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(_oldDepthWriteValue ? GL_TRUE : GL_FALSE);
}

void Grid3D::blit()
{
    if (!_vertices || !_shaderProgram)
        return;
    const int count = static_cast<int>(_gridSize.width) * static_cast<int>(_gridSize.height) * 6;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, _indices);
}

void Grid3D::reuse()
{
    if (_reuseGrid <= 0 || !_vertices)
        return;
    const size_t points = static_cast<size_t>(static_cast<int>(_gridSize.width) + 1) *
                          static_cast<size_t>(static_cast<int>(_gridSize.height) + 1);
    std::copy(_vertices, _vertices + points * 3, _originalVertices);
    --_reuseGrid;
}

} // namespace kite
