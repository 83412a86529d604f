#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "2d/Node.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2D.h"

namespace kite {

class Sprite;

// An off-screen frame buffer with a texture as its colour (and optionally a depth or depth-stencil
// render buffer). What is visited between begin and end draws into the texture, which a child
// sprite shows. Every GL step is a queued command, run in render order. Main thread only.
class RenderTexture : public Node
{
public:
    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, uint32_t depthStencilFormat);

    ~RenderTexture() override;

    // False when memory or GL objects cannot be had or the frame buffer is not complete.
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, uint32_t depthStencilFormat);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    // Acts at once on whatever frame buffer is bound.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue, uint32_t flags);

    void clear(float r, float g, float b, float a);

    // Saves into the writable folder during the next render: PNG when the name contains ".png" in
    // any case, JPEG otherwise. The callback gets the full path of the written file, or an empty
    // path when nothing could be written. Each save is made, however many are asked for in a frame
    // and even if the texture is let go before the frame is drawn; false, and nothing saved, when
    // asked for while the frame is being drawn (from a drawing or a save's callback).
    bool saveToFile(const std::string& fileName, bool isRGBA = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);

    // The texture's pixels, owned by the caller; null without a texture.
    Image* newImage(bool flipImage = true);

    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    Sprite* getSprite() const { return _sprite; }
    // The child list is left as it is.
    void setSprite(Sprite* sprite);
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    uint32_t getClearFlags() const { return _clearFlags; }
    void setClearFlags(uint32_t clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }

    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    // Writes the texture's pixels now.
    void onSaveToFile(const std::string& fileName, bool isRGBA);

protected:
    RenderTexture();

    // Colour attachment through the copy, colour and depth cleared, then the texture again.
    void clearThroughCopy();
    bool writeToFile(const std::string& fileName, bool isRGBA);

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    FrameBuffer _frameBuffer;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    uint32_t _clearFlags = 0;
    Color4F _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    // Between onBegin and onEnd: freed now, the texture still gives the frame buffer and viewport back.
    bool _open = false;
    Sprite* _sprite = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    struct PendingSave
    {
        CustomCommand command;
        std::string path;
        bool isRGBA = true;
        std::function<void(RenderTexture*, const std::string&)> callback;
        bool done = false;
    };
    // A command each: a second save in a frame must not take the first one's place.
    std::list<PendingSave> _saves;

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;

private:
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
};

} // namespace kite
