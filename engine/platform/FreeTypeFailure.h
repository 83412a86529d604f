#pragma once

#include <string>

namespace kite {

// Why FreeType refused a font file, said the same by every font path. A font cut short reads as
// no known format: FreeType cannot tell the two apart.
inline std::string freeTypeCannotRead(int error)
{
    return "not a font FreeType can read (unknown format, or damaged or cut short: FreeType error " +
           std::to_string(error) + ")";
}

} // namespace kite
