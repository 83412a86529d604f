#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/FontDefinition.h"
#include "platform/PixelFormat.h"
#include "base/Ref.h"
#include "math/Size.h"

namespace kite {

class GLProgram;
class Image;
class Rect;
class Vec2;

// One OpenGL ES 2D texture made from pixel data or a decoded image, with its size, pixel format,
// premultiplied alpha, mipmaps and filtering. Uncompressed data is converted to the requested format
// on the way. Main (GL) thread only; the format table may be read from any thread.
class Texture2D : public Ref
{
public:
    using PixelFormat = kite::PixelFormat;

    struct PixelFormatInfo
    {
        PixelFormatInfo(unsigned int anInternalFormat, unsigned int aFormat, unsigned int aType, int aBpp,
                        bool aCompressed, bool anAlpha)
            : internalFormat(anInternalFormat), format(aFormat), type(aType), bpp(aBpp), compressed(aCompressed),
              alpha(anAlpha)
        {
        }

        unsigned int internalFormat;
        unsigned int format;
        unsigned int type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    typedef std::map<PixelFormat, const PixelFormatInfo> PixelFormatInfoMap;

    struct _TexParams
    {
        uint32_t minFilter;
        uint32_t magFilter;
        uint32_t wrapS;
        uint32_t wrapT;
    };

    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // The format that images are converted to when no format is asked for; AUTO keeps their own.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // One level; contentSize is not used.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    bool initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh);
    // In the default alpha pixel format.
    bool initWithImage(Image* image);
    // False for no image, an image above the maximum texture size, or a failed upload.
    bool initWithImage(Image* image, PixelFormat format);
    // System-font text through the device rasteriser; false for an empty text.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Replaces a rectangle of level 0 with data in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    void releaseGLTexture();

    // Immediate drawing with the texture's program and the current matrices, for scripts and debugging.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    void setTexParameters(const _TexParams& texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    // The format's name; null for the formats without one.
    const char* getStringForFormat() const;
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;

    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: the size in pixels over the director's content scale factor.
    Size getContentSize() const;

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    uint32_t getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    // Every texel's alpha is 1, as far as the pixels handed over show: always for formats without alpha,
    // after a look at each texel for RGBA8888, never for the others. Draws of such a texture can skip
    // blending when nothing else lowers their alpha.
    bool isOpaque() const { return _opaque; }
    // For a texture a frame buffer draws into: its alpha is no longer known.
    void markDrawnInto() { _opaque = false; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    // Converts uncompressed pixels. The output is the input (and the origin format comes back) when
    // nothing converts; otherwise it is a malloc'ed buffer that the caller frees.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen);

protected:
    // Single conversions into a buffer the caller sized.
    static void convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);

    void drawQuad(const float* vertices, const float* coordinates);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    uint32_t _name = 0;
    float _maxS = 0.f;
    float _maxT = 0.f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    bool _opaque = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;

    static const PixelFormatInfoMap _pixelFormatInfoTables;

private:
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
};

} // namespace kite
