// The polygon outline tracer on any pattern of alpha. The input is a small picture: width and
// height (1 to 64), the alpha threshold, the pixel layout (RGBA, RGB or grey), the simplification
// level, then the pixels (missing ones are clear). It is written as an uncompressed TGA file,
// which the tracer decodes itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "2d/MarchingSquare.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const unsigned width = data[0] % 64 + 1;
    const unsigned height = data[1] % 64 + 1;
    const unsigned threshold = data[2];
    const unsigned layout = data[3] % 3;
    const float level = static_cast<float>(data[4]) / 16.f;
    const unsigned depth = layout == 0 ? 32 : layout == 1 ? 24 : 8;

    std::vector<unsigned char> tga(18, 0);
    tga[2] = layout == 2 ? 3 : 2;
    tga[12] = static_cast<unsigned char>(width);
    tga[14] = static_cast<unsigned char>(height);
    tga[16] = static_cast<unsigned char>(depth);
    tga[17] = static_cast<unsigned char>(0x20 | (depth == 32 ? 8 : 0));
    const size_t pixelBytes = static_cast<size_t>(width) * height * depth / 8;
    for (size_t i = 0; i < pixelBytes; ++i)
        tga.push_back(5 + i < size ? data[5 + i] : 0);
    const std::string path = kite::fuzz::writeScratchFile("outline.tga", tga.data(), tga.size());

    kite::MarchingSquare tracer(path, threshold);
    if (!tracer.trace())
        return 0;
    const size_t traced = tracer.getPoints().size();
    tracer.optimize(level);
    if (tracer.getPoints().size() > traced)
        std::abort();
    for (const kite::Vec2& p : tracer.getPoints()) {
        if (!(p.x >= -1.f && p.x <= width + 1.f && p.y >= -1.f && p.y <= height + 1.f))
            std::abort();
    }
    return 0;
}
