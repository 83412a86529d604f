#pragma once

#include <map>

#include "base/Ref.h"

namespace kite {

struct _MipmapInfo
{
    unsigned char* address = nullptr;
    int len = 0;
};

class Texture2D : public Ref
{
public:
    enum class PixelFormat
    {
        NONE = -1,
        AUTO = 0,
        BGRA8888,
        RGBA8888,
        RGB888,
        RGB565,
        A8,
        I8,
        AI88,
        RGBA4444,
        RGB5A1,
        PVRTC4,
        PVRTC4A,
        PVRTC2,
        PVRTC2A,
        ETC,
        S3TC_DXT1,
        S3TC_DXT3,
        S3TC_DXT5,
        ATC_RGB,
        ATC_EXPLICIT_ALPHA,
        ATC_INTERPOLATED_ALPHA,
    };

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

    static const PixelFormatInfoMap& getPixelFormatInfoMap();

protected:
    static const PixelFormatInfoMap _pixelFormatInfoTables;
};

} // namespace kite
