#include "2d/GridBase.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <new>

#include "2d/Grabber.h"
#include "base/Utils.h"
#include "math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace kite {

GridBase* GridBase::create(const Size& gridSize)
{
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

GridBase::~GridBase()
{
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

    _pictureSizeInPixels = pixels;
    const bool result = initWithSize(gridSize, texture, false);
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
    texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;
    if (_pictureSizeInPixels.equals(Size::ZERO))
        _pictureSizeInPixels = texture->getContentSizeInPixels();

    const float scale = Director::getInstance()->getContentScaleFactor();
    _step.x = _pictureSizeInPixels.width / scale / _gridSize.width;
    _step.y = _pictureSizeInPixels.height / scale / _gridSize.height;

    if (!_grabber)
        _grabber = new (std::nothrow) Grabber();
    if (_grabber)
        _grabber->grab(_texture);

    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    calculateVertexPoints();
    return _grabber != nullptr && _meshReady;
}

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped != flipped) {
        _isTextureFlipped = flipped;
        calculateVertexPoints();
    }
}

void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw()
{
    Director* director = Director::getInstance();
    _directorProjection = director->getProjection();
    set2DProjection();
    _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node* target)
{
    (void)target;
    _grabber->afterRender(_texture);
    Director::getInstance()->setProjection(_directorProjection);
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

} // namespace kite
