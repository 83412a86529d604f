/*
 * Captures what is drawn between beforeDraw and afterDraw in a texture, then draws that texture
 * back through a mesh. Initialisation sets the texture, picture size, step and grabber first,
 * because calculateVertexPoints builds the mesh from them through allocateMesh, setMeshVertex and
 * keepOriginalVertices. beforeDraw saves the director's projection and redirects rendering;
 * afterDraw undoes both before it blits. The grid owns its mesh arrays and holds one reference
 * each to texture and grabber.
 */
#include "2d/GridBase.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "2d/Grabber.h"
#include "base/Log.h"
#include "base/Utils.h"
#include "math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace kite {

GridBase* GridBase::create(const Size& gridSize)
{
    return ktCreate(new (std::nothrow) GridBase(), [&](GridBase* grid) { return grid->initWithSize(gridSize); });
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return ktCreate(new (std::nothrow) GridBase(),
                    [&](GridBase* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

GridBase::~GridBase()
{
    freeMesh();
    if (_texture)
        _texture->release();
    if (_grabber)
        _grabber->release();
}

bool GridBase::initWithSize(const Size& gridSize)
{
    const Size pixels = Director::getInstance()->getWinSizeInPixels();
    const int width = ktNextPOT(static_cast<int>(static_cast<unsigned int>(pixels.width)));
    const int height = ktNextPOT(static_cast<int>(static_cast<unsigned int>(pixels.height)));
    if (width <= 0 || height <= 0)
        return false;

    // Four bytes a pixel, zeroed, so the texture starts out transparent: 1024 x 1024 takes
    // 4,194,304 bytes.
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    void* data = std::calloc(length, 1);
    if (!data)
        return false;
    Texture2D* texture = new (std::nothrow) Texture2D();
    const bool made = texture && texture->initWithData(data, static_cast<ssize_t>(length),
                                                       Texture2D::PixelFormat::RGBA8888, width, height, pixels);
    std::free(data);
    if (!made) {
        if (texture)
            texture->release();
        return false;
    }

    // Set before the call below, which takes the texture's content size only while this is still
    // zero.
    _pictureSizeInPixels = pixels;
    const bool result = initWithSize(gridSize, texture, false);
    // The other overload has retained the texture if it accepted it, so the creation reference is
    // given up here whether or not it succeeded.
    texture->release();
    return result;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    if (!texture)
        return false;
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    // Retained before the old one is released, so passing in the texture the grid already holds
    // cannot destroy it.
    texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;
    if (_pictureSizeInPixels.equals(Size::ZERO))
        _pictureSizeInPixels = texture->getContentSizeInPixels();

    // The step is one cell in points: a picture 960 pixels wide at scale 2 with 16 columns gives
    // 960 / 2 / 16 = 30.
    const float scale = Director::getInstance()->getContentScaleFactor();
    _step.x = _pictureSizeInPixels.width / scale / _gridSize.width;
    _step.y = _pictureSizeInPixels.height / scale / _gridSize.height;

    // A second initialisation keeps the grabber and only attaches the new texture to it.
    if (!_grabber)
        _grabber = new (std::nothrow) Grabber();
    if (_grabber)
        _grabber->grab(_texture);

    // Borrowed from the cache: the grid neither retains nor releases it.
    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    calculateVertexPoints();
    // calculateVertexPoints returns nothing, so a mesh that could not be allocated is reported
    // through _meshReady.
    return _grabber != nullptr && _meshReady;
}

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        // set2DProjection replaces the matrices but not the director's projection setting, so
        // setting the same value again is how they are put back.
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped != flipped) {
        _isTextureFlipped = flipped;
        // The flip is baked into the texture coordinates, so the mesh has to be built again; in a
        // Grid3D this also discards moved vertices.
        calculateVertexPoints();
    }
}

void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    GL::viewport(0, 0, static_cast<int>(size.width), static_cast<int>(size.height));
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    // One unit is one window pixel, with the origin at the bottom left.
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw()
{
    // A grid made without initialisation (a script's new) has nothing to capture into.
    if (!_grabber || !_texture)
        return;
    Director* director = Director::getInstance();
    // Must be read before drawing starts; afterDraw hands it back to the director.
    _directorProjection = director->getProjection();
    set2DProjection();
    _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node* target)
{
    (void)target;
    if (!_grabber || !_texture)
        return;
    // The order matters: the previous framebuffer has to be current again before the blit, or the
    // texture would be drawn into itself. The projection follows, so the mesh is drawn under the
    // director's own.
    _grabber->afterRender(_texture);
    Director::getInstance()->setProjection(_directorProjection);
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

void GridBase::blit()
{
    drawMesh();
}

void GridBase::reuse()
{
    // Each call makes the current, moved positions the new originals, so the next effect continues
    // from them. A count of 2 allows two such calls; a third changes nothing.
    if (_reuseGrid <= 0 || !_vertices)
        return;
    keepOriginalVertices();
    --_reuseGrid;
}

int GridBase::meshColumns() const
{
    // Fractions are dropped and negative sizes become 0, so 4.7 gives 4 columns and -1 gives none.
    return std::max(0, static_cast<int>(_gridSize.width));
}

int GridBase::meshRows() const
{
    return std::max(0, static_cast<int>(_gridSize.height));
}

bool GridBase::allocateMesh(const char* gridName, size_t vertexCount, size_t indexCount)
{
    // The old mesh goes first, so after a failure the grid has none and drawMesh draws nothing.
    freeMesh();
    // Texture coordinates need the picture: an uninitialised grid gets no mesh.
    if (!_texture) {
        _meshReady = false;
        return false;
    }
    // 16-bit indices reach 65,536 vertices.
    if (vertexCount > 65536) {
        log("%s: a %d x %d grid has more vertices than 16-bit indices reach", gridName, meshColumns(), meshRows());
        _meshReady = false;
        return false;
    }
    // One element more keeps an empty grid's arrays allocated.
    _vertices = new (std::nothrow) float[vertexCount * 3 + 1]();
    _originalVertices = new (std::nothrow) float[vertexCount * 3 + 1]();
    _texCoordinates = new (std::nothrow) float[vertexCount * 2 + 1]();
    _indices = new (std::nothrow) unsigned short[indexCount + 1]();
    // Some of the arrays may have been allocated; freeMesh deletes those and passes over the null
    // ones.
    if (!_vertices || !_originalVertices || !_texCoordinates || !_indices) {
        freeMesh();
        _meshReady = false;
        return false;
    }
    _vertexCount = vertexCount;
    _indexCount = indexCount;
    _meshReady = true;
    return true;
}

void GridBase::freeMesh()
{
    delete[] _vertices;
    delete[] _originalVertices;
    delete[] _texCoordinates;
    delete[] _indices;
    // Null pointers and zero counts mark the mesh as gone, which drawMesh and reuse test for, and
    // make a second call harmless.
    _vertices = _originalVertices = _texCoordinates = nullptr;
    _indices = nullptr;
    _vertexCount = _indexCount = 0;
}

void GridBase::setMeshVertex(size_t vertex, float x, float y)
{
    float* position = _vertices + vertex * 3;
    position[0] = x;
    position[1] = y;
    position[2] = 0;
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    float* tex = _texCoordinates + vertex * 2;
    // Divided by the full texture size, not the picture's. At scale 1, a 640-pixel-high picture in
    // a 1024-pixel-high texture ends at 640 / 1024 = 0.625; flipped, y = 0 maps to 0.625 and y =
    // 640 to 0.
    tex[0] = x / width;
    tex[1] = _isTextureFlipped ? (_pictureSizeInPixels.height - y) / height : y / height;
}

void GridBase::keepOriginalVertices()
{
    // Without a mesh the vertex count is 0 and nothing is copied.
    std::copy(_vertices, _vertices + _vertexCount * 3, _originalVertices);
}

bool GridBase::drawMesh()
{
    if (!_vertices || !_shaderProgram)
        return false;
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    // The attributes point straight at the grid's own arrays, so positions changed since the last
    // frame show without an upload step here.
    GL::setMemoryAttribs({
        {GLProgram::VERTEX_ATTRIB_POSITION, 3, GL::AttribType::FLOAT, false, 0, _vertices},
        {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL::AttribType::FLOAT, false, 0, _texCoordinates},
    });
    GL::drawElements(GL::DrawMode::TRIANGLES, static_cast<int>(_indexCount), _indices);
    return true;
}

} // namespace kite
