#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"
#include "platform/PixelFormat.h"

namespace kite {

struct sImageTGA;

// Pixels decoded from a picture file (PNG, JPEG, TIFF, PVR, PKM, DDS, KTX, TGA, optionally wrapped),
// or a compressed payload with its mipmap levels when the GPU takes it as it is.
class Image : public Ref
{
public:
    enum class Format
    {
        JPG,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW,
        UNKNOWN,
    };

    static constexpr int MIPMAP_MAX = 16;
    // Ceiling on width and height before the GPU's maximum texture size is known.
    static constexpr int kDefaultMaxImageSide = 16384;

    Image();
    ~Image() override;

    bool initWithImageFile(const std::string& path);
    // For the texture loader thread: takes an absolute path as it is.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Null bytes decode the built-in placeholder picture.
    bool initWithImageData(const unsigned char* data, long dataLen);
    // Copies width × height RGBA8888 pixels; dataLen and bitsPerComponent are not used.
    bool initWithRawData(const unsigned char* data, long dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti);

    unsigned char* getData() const { return _data; }
    int64_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    _MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Writes PNG when the lower-cased path contains ".png", JPEG otherwise. RGBA8888 and RGB888 only.
    bool saveToFile(const std::string& filename, bool isToRGB);

    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // Largest width or height a decoder accepts: the GPU's maximum texture size once known,
    // kDefaultMaxImageSide before. PNG, JPEG, TIFF and TGA files declaring more are refused
    // before any pixel buffer is allocated, since no texture could hold them. The block formats
    // (PVR, PKM, DDS, KTX) need all their data present, which bounds what they allocate.
    static int getMaxImageSide();

protected:
    bool initWithPngData(const unsigned char* data, int64_t dataLen);
    bool initWithJpgData(const unsigned char* data, int64_t dataLen);
    bool initWithTiffData(const unsigned char* data, int64_t dataLen);
    bool initWithPVRData(const unsigned char* data, int64_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, int64_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, int64_t dataLen);
    bool initWithETCData(const unsigned char* data, int64_t dataLen);
    bool initWithS3TCData(const unsigned char* data, int64_t dataLen);
    bool initWithATITCData(const unsigned char* data, int64_t dataLen);
    bool initWithTGAData(sImageTGA* tgaData);

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);

    void premultipliedAlpha();

    Format detectFormat(const unsigned char* data, int64_t dataLen);
    bool isPng(const unsigned char* data, int64_t dataLen);
    bool isJpg(const unsigned char* data, int64_t dataLen);
    bool isTiff(const unsigned char* data, int64_t dataLen);
    bool isWebp(const unsigned char* data, int64_t dataLen);
    bool isPvr(const unsigned char* data, int64_t dataLen);
    bool isEtc(const unsigned char* data, int64_t dataLen);
    bool isS3TC(const unsigned char* data, int64_t dataLen);
    bool isATITC(const unsigned char* data, int64_t dataLen);

    unsigned char* _data;
    int64_t _dataLen;
    int _width;
    int _height;
    bool _unpack;
    Format _fileType;
    PixelFormat _renderFormat;
    _MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps;
    bool _hasPremultipliedAlpha;
    std::string _filePath;

private:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

} // namespace kite
