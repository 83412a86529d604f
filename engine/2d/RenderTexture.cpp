/*
 * Draws nodes into a texture through the renderer's queue and shows that texture with a sprite.
 * begin opens a command group and queues onBegin, whatever is visited next lands in the group, and
 * end queues onEnd and closes it, so the two must be paired. Nothing is drawn at that point: the
 * on... methods run when the renderer reaches their commands, and read the matrices and clear
 * values from members. onBegin swaps in the texture's view and frame buffer, and onEnd puts the
 * window's back. saveToFile queues a read-back, while newImage reads at once.
 */
#include "2d/RenderTexture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "2d/Sprite.h"
#include "base/Configuration.h"
#include "runtime/Director.h"
#include "base/Log.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kite {

RenderTexture* RenderTexture::create(int w, int h)
{
    // A depth and stencil format of 0 means that only a colour texture is attached.
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format)
{
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, uint32_t depthStencilFormat)
{
    return ktCreate(new (std::nothrow) RenderTexture(), [&](RenderTexture* node) {
        return node->initWithWidthAndHeight(w, h, format, depthStencilFormat);
    });
}

RenderTexture::RenderTexture() = default;

namespace {

// The window's viewport and the matrices before the drawing into the texture.
void restoreView(const Mat4& projection, const Mat4& modelView)
{
    Director* director = Director::getInstance();
    director->setViewport();
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, modelView);
}

} // namespace

RenderTexture::~RenderTexture()
{
    // Freed by something drawn into it: the drawing still ends where onEnd would have run. The frame
    // buffer and its texture go with that work, let go of once the frame buffer is no longer bound, so
    // that what is left of the content still draws into them rather than onto the window.
    if (_open) {
        // Moved out of this object, so that the closing work owns the frame buffer after the
        // destructor has finished.
        auto frameBuffer = std::make_shared<FrameBuffer>(std::move(_frameBuffer));
        std::shared_ptr<Texture2D> texture;
        if (_texture) {
            // This extra reference, given back by the deleter, keeps the texture alive past the
            // release further down.
            _texture->retain();
            texture.reset(_texture, [](Texture2D* held) { held->release(); });
        }
        // The matrices are captured by value, since the members are gone by the time this work may
        // run.
        Renderer::closeInPlaceOf(
            &_endCommand, [frameBuffer, texture, projection = _oldProjMatrix, modelView = _oldTransMatrix]() mutable {
                frameBuffer->restore();
                frameBuffer.reset();
                texture.reset();
                restoreView(projection, modelView);
            });
    }
    if (_sprite)
        _sprite->release();
    if (_texture)
        _texture->release();
    if (_textureCopy)
        _textureCopy->release();
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format)
{
    return initWithWidthAndHeight(w, h, format, 0);
}

// Sizes are given in points and scaled to pixels: 100 x 50 at a content scale of 2 makes a 200 x
// 100 texture. On a false return, whatever was already made stays in the members for the
// destructor to release.
bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, uint32_t depthStencilFormat)
{
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    _rtTextureRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    _fullRect = _rtTextureRect;
    // Checked before anything is allocated for it: a texture the GL cannot hold fails here.
    const double scaledW = static_cast<double>(w) * scale;
    // Kept in double until the limits are checked, so that a huge size is refused before a cast to
    // int could overflow.
    const double scaledH = static_cast<double>(h) * scale;
    // Written as a negation so that a NaN, which fails every comparison, is refused as well.
    if (!(scaledW >= 1 && scaledH >= 1)) {
        log("RenderTexture: cannot render into %.0f x %.0f pixels", scaledW, scaledH);
        return false;
    }
    const int maxSide = Image::getMaxImageSide();
    if (scaledW > maxSide || scaledH > maxSide) {
        log("RenderTexture: %.0f x %.0f pixels are more than the GL's largest texture side, %d", scaledW, scaledH,
            maxSide);
        return false;
    }
    const int pw = static_cast<int>(scaledW);
    const int ph = static_cast<int>(scaledH);
    _fullviewPort = Rect(0, 0, static_cast<float>(pw), static_cast<float>(ph));

    int powW = pw;
    int powH = ph;
    // Without support for other sizes, the storage grows to powers of two while the content size
    // stays as asked: 200 x 100 pixels sit in a 256 x 128 texture. The limit is checked again
    // because rounding up can pass it.
    if (!Configuration::getInstance()->supportsNPOT()) {
        powW = static_cast<int>(ktNextPOT(static_cast<unsigned long>(pw)));
        powH = static_cast<int>(ktNextPOT(static_cast<unsigned long>(ph)));
        if (powW > maxSide || powH > maxSide) {
            log("RenderTexture: %d x %d pixels, rounded up to powers of two, are more than the GL's largest "
                "texture side, %d",
                pw, ph, maxSide);
            return false;
        }
    }
    // Four bytes for each pixel, multiplied as size_t because 32768 x 32768 x 4 no longer fits an
    // int. The zeroed block gives the texture defined contents before the first drawing.
    const size_t dataLen = static_cast<size_t>(powW) * static_cast<size_t>(powH) * 4;
    void* data = std::calloc(dataLen, 1);
    if (!data)
        return false;
    // Frees the block on each of the returns below; the copy texture further down still reads from
    // it.
    std::unique_ptr<void, decltype(&std::free)> dataOwner(data, &std::free);

    _pixelFormat = format;
    _texture = new (std::nothrow) Texture2D();
    if (!_texture)
        return false;
    if (!_texture->initWithData(data, static_cast<ssize_t>(dataLen), _pixelFormat, powW, powH,
                                Size(static_cast<float>(pw), static_cast<float>(ph)))) {
        log("RenderTexture: cannot make a %d x %d texture", powW, powH);
        return false;
    }

    // Having _textureCopy is what switches on clearThroughCopy in onBegin and newImage.
    if (Configuration::getInstance()->checkForGLExtension("GL_QCOM")) {
        _textureCopy = new (std::nothrow) Texture2D();
        if (!_textureCopy)
            return false;
        if (!_textureCopy->initWithData(data, static_cast<ssize_t>(dataLen), _pixelFormat, powW, powH,
                                        Size(static_cast<float>(pw), static_cast<float>(ph))))
            return false;
    }

    _frameBuffer.attachColorTexture(_texture->getName());
    // Sized like the texture's storage, not its content, so that both attachments have the same
    // dimensions.
    if (depthStencilFormat != 0)
        _frameBuffer.attachDepthStencil(depthStencilFormat, powW, powH);

    // A frame buffer the GPU cannot draw into would show garbage: refuse it.
    const uint32_t status = _frameBuffer.checkStatus();
    if (status != FrameBuffer::COMPLETE) {
        log("RenderTexture: the frame buffer is incomplete (status 0x%04x)", static_cast<unsigned int>(status));
        return false;
    }

    _texture->setAliasTexParameters();

    Sprite* sprite = Sprite::createWithTexture(_texture);
    if (!sprite)
        return false;
    // The render texture keeps its own reference: a script may swap the sprite out while it draws.
    setSprite(sprite);
    // OpenGL puts the first row of a rendered texture at the bottom, whereas a sprite takes it as
    // the top.
    _sprite->setFlippedY(true);
    // Colours blended into a transparent texture have already been multiplied by their alpha;
    // multiplying again on screen would darken soft edges.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    _autoDraw = false;
    addChild(_sprite);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    // Changes the reference only; the list of children is left as it is.
    ktRetainAssign(_sprite, sprite);
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    // Only stored here: onBegin turns these into the GL viewport, so a call takes effect when the
    // next queued begin runs.
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// ---- Begin and end ---------------------------------------------------------------------

namespace {

// The window's projection narrowed so that the texture's pixels fill the clip space.
void projectOntoTexture(Director* director, const Texture2D* texture)
{
    // Sets the current projection afresh, so that the narrowing below is not multiplied onto an
    // earlier one.
    director->setProjection(director->getProjection());
    const Size& texSize = texture->getContentSizeInPixels();
    const Size size = director->getWinSizeInPixels();
    // An 800 pixel wide window and a 200 pixel wide texture give a ratio of 4 and bounds of -0.25
    // and 0.25, which scales x by 4: a quarter of the window's width fills the texture.
    const float widthRatio = size.width / texSize.width;
    const float heightRatio = size.height / texSize.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

} // namespace

void RenderTexture::begin()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Taken now, while the caller's matrices are on the stacks; by the time onBegin loads them the
    // stacks hold something else.
    _projectionMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // Applied here for code that reads the stack while nodes are visited, and again in onBegin for
    // the drawing itself.
    if (!_keepMatrix && _texture)
        projectOntoTexture(director, _texture);

    Renderer* renderer = director->getRenderer();
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // From here on commands go into the group's own queue. The group command had to be added
    // first, to the queue outside, and the begin command follows so that it lands inside.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this]() { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a, 0, 0, FrameBuffer::CLEAR_COLOR);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, FrameBuffer::CLEAR_COLOR | FrameBuffer::CLEAR_DEPTH);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   FrameBuffer::CLEAR_COLOR | FrameBuffer::CLEAR_DEPTH | FrameBuffer::CLEAR_STENCIL);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   uint32_t flags)
{
    // Stored in members because onClear reads them when the command runs; values set again before
    // then replace these.
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);

    // The clear has to be queued after begin: only once onBegin has bound the frame buffer does it
    // reach the texture and not the window.
    begin();

    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this]() { onClear(); };
    Director::getInstance()->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end()
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this]() { onEnd(); };
    // Added before popGroup, so that restoring the window's frame buffer is the last command
    // inside the group.
    renderer->addCommand(&_endCommand);
    renderer->popGroup();

    // Balances the two pushes made in begin; a begin without an end leaves both stacks one entry
    // too deep.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    // An empty begin and end pair: the clear is the only work between them.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue)
{
    setClearDepth(depthValue);
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this]() { onClearDepth(); };
    Director::getInstance()->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    FrameBuffer::clearBound(FrameBuffer::CLEAR_STENCIL, Color4F(), 0, stencilValue);
}

// Needs this frame buffer bound and _textureCopy present. The copy takes the texture's place
// during the clear, so the colours already drawn survive. A depth buffer is not swapped and really
// is cleared. The texture must be attached again last, or later drawing would go into the copy.
void RenderTexture::clearThroughCopy()
{
    _frameBuffer.attachColorTexture(_textureCopy->getName());
    FrameBuffer::clearBound(FrameBuffer::CLEAR_COLOR | FrameBuffer::CLEAR_DEPTH);
    _frameBuffer.attachColorTexture(_texture->getName());
}

void RenderTexture::onBegin()
{
    Director* director = Director::getInstance();
    // The window's matrices as they are while the frame is drawn, kept for onEnd or the destructor
    // to put back.
    _oldProjMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);

    if (!_keepMatrix && _texture)
        projectOntoTexture(director, _texture);

    // Pixels per unit of the full rectangle. With a full rectangle of 800 x 600 at the origin, a
    // viewport of 1600 x 1200 and a texture beginning at (100, 50), the ratio is 2 and the
    // viewport starts at (-200, -100), which brings that point to the texture's corner.
    const float widthRatio = _fullviewPort.size.width / _fullRect.size.width;
    const float heightRatio = _fullviewPort.size.height / _fullRect.size.height;
    const float viewPortX = widthRatio * (_fullRect.origin.x - _rtTextureRect.origin.x);
    const float viewPortY = heightRatio * (_fullRect.origin.y - _rtTextureRect.origin.y);
    GL::viewport(static_cast<int>(viewPortX), static_cast<int>(viewPortY), static_cast<int>(_fullviewPort.size.width),
                 static_cast<int>(_fullviewPort.size.height));

    _frameBuffer.bind();
    // Tells the destructor that the frame buffer is bound and the window's view still has to be
    // restored.
    _open = true;

    if (_textureCopy && Configuration::getInstance()->checkForGLExtension("GL_QCOM"))
        clearThroughCopy();
}

void RenderTexture::onEnd()
{
    // Cleared first: from here on the destructor has nothing left to close.
    _open = false;
    _frameBuffer.restore();
    restoreView(_oldProjMatrix, _oldTransMatrix);
}

void RenderTexture::onClear()
{
    FrameBuffer::clearBound(_clearFlags, _clearColor, _clearDepth, _clearStencil);
}

void RenderTexture::onClearDepth()
{
    FrameBuffer::clearBound(FrameBuffer::CLEAR_DEPTH, Color4F(), _clearDepth, 0);
}

// ---- Visiting ---------------------------------------------------------------------------

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Only the sprite is visited for the screen. The other children are content for the texture,
    // and draw visits them when _autoDraw is on.
    if (!_visible || !isVisitableByVisitingCamera())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);

    if (_sprite)
        _sprite->visit(renderer, _modelView, flags);
    draw(renderer, _modelView, flags);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_autoDraw)
        return;
    begin();

    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this]() { onClear(); };
    renderer->addCommand(&_clearCommand);

    sortAllChildren();
    for (ssize_t i = 0; i < _children.size(); ++i) {
        // The sprite shows the very texture being drawn into, and OpenGL leaves reading and
        // writing one texture at the same time undefined.
        Node* child = _children.at(i);
        if (child != _sprite)
            child->visit(renderer, transform, flags);
    }

    end();
}

// ---- Saving -----------------------------------------------------------------------------

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback)
{
    std::string lower = fileName;
    // std::tolower is undefined for negative values, which a plain char may hold for letters
    // outside ASCII, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos)
        return saveToFile(fileName, Image::Format::PNG, isRGBA, callback);
    // Alpha is turned off for these names, as JPEG cannot store it.
    return saveToFile(fileName, Image::Format::JPG, false, callback);
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format /*format*/, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Asked for from a drawing callback, the command could go with the frame being drawn, unrun.
    if (renderer->isRendering()) {
        log("RenderTexture: %s is not saved: a save cannot be queued while the frame is drawn", fileName.c_str());
        return false;
    }
    // Saves run in their frame; no command of theirs is running now.
    _saves.remove_if([](const PendingSave& save) { return save.done; });
    // The renderer gets a pointer to this entry's command and the lambda keeps a reference to the
    // entry, so it must neither move nor be erased until it is done.
    PendingSave& save = _saves.emplace_back();
    save.path = FileUtils::getInstance()->getWritablePath() + fileName;
    save.isRGBA = isRGBA;
    save.callback = std::move(callback);
    save.command.init(_globalZOrder);
    save.command.func = [this, &save]() {
        // The pixels are read when the command runs, so drawing queued ahead of the save is in the
        // file.
        const bool written = writeToFile(save.path, save.isRGBA);
        // Only marked here: erasing the entry would destroy the function that is running. The next
        // save sweeps it out.
        save.done = true;
        // The callback names a file only when one was written.
        if (save.callback)
            save.callback(this, written ? save.path : std::string());
    };
    renderer->addCommand(&save.command);
    // Kept to the end of the frame, so that the save is made even if the script lets go of the
    // texture at once.
    retain();
    autorelease();
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fileName, bool isRGBA)
{
    // Writes at once and takes the path as given, without adding the writable directory or
    // reporting back.
    writeToFile(fileName, isRGBA);
}

bool RenderTexture::writeToFile(const std::string& fileName, bool isRGBA)
{
    // Flipped, because image files start with the top row.
    Image* image = newImage(true);
    if (!image)
        return false;
    const bool written = image->saveToFile(fileName, !isRGBA);
    if (!written)
        log("RenderTexture: could not write %s", fileName.c_str());
    image->release();
    return written;
}

// Returns an image the caller must release. It is null when there is no texture or no memory for
// the Image, but an empty image when the size is zero or the pixel buffers cannot be allocated.
Image* RenderTexture::newImage(bool flipImage)
{
    if (!_texture)
        return nullptr;

    const Size& size = _texture->getContentSizeInPixels();
    const int savedBufferWidth = static_cast<int>(size.width);
    const int savedBufferHeight = static_cast<int>(size.height);

    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (savedBufferWidth <= 0 || savedBufferHeight <= 0)
        return image;

    // 200 x 100 pixels take 800 bytes a row and 80000 in all.
    const size_t rowBytes = static_cast<size_t>(savedBufferWidth) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(savedBufferHeight);
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(bytes));
    unsigned char* tempData = static_cast<unsigned char*>(std::malloc(bytes));
    // Either allocation may have succeeded, so both are freed; std::free accepts null.
    if (!buffer || !tempData) {
        std::free(buffer);
        std::free(tempData);
        return image;
    }

    // Binds and reads immediately, so commands still waiting in the queue are not in the picture.
    _frameBuffer.bind();
    if (_textureCopy && Configuration::getInstance()->checkForGLExtension("GL_QCOM"))
        clearThroughCopy();
    FrameBuffer::readBoundPixels(0, 0, savedBufferWidth, savedBufferHeight, tempData);
    _frameBuffer.restore();

    if (flipImage) {
        // Row 0 of the image comes from the last row read: with 100 rows, row 0 is copied from row
        // 99.
        for (int i = 0; i < savedBufferHeight; ++i)
            std::memcpy(buffer + static_cast<size_t>(i) * rowBytes,
                        tempData + static_cast<size_t>(savedBufferHeight - 1 - i) * rowBytes, rowBytes);
        image->initWithRawData(buffer, static_cast<long>(bytes), savedBufferWidth, savedBufferHeight, 8, false);
    } else {
        image->initWithRawData(tempData, static_cast<long>(bytes), savedBufferWidth, savedBufferHeight, 8, false);
    }

    // Both buffers end here, so the image must hold its own copy of the pixels by now.
    std::free(buffer);
    std::free(tempData);
    return image;
}

} // namespace kite
