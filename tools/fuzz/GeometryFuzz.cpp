// The "{x,y}", "{w,h}" and "{{x,y},{w,h}}" parsers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/GeometryParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The length is given explicitly, so zero bytes inside the input stay in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    // A successful split must give exactly two pieces; after a refused one the vector is not
    // checked.
    if (kite::splitWithForm(text, pieces) && pieces.size() != 2)
        std::abort();
    (void)kite::PointFromString(text);
    (void)kite::SizeFromString(text);
    (void)kite::RectFromString(text);
    return 0;
}
