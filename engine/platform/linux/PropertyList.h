#pragma once

#include <cstddef>
#include <string>

#include "base/Value.h"

namespace kite {

// Property lists on Linux: XML documents and binary "bplist00" files are read into Value
// trees; writing produces XML. Strings become strings, booleans booleans, integers 32-bit
// integers (wider ones are cut to their low 32 bits), 8-byte reals doubles and 4-byte reals
// floats. Dates, data, UIDs and sets have no Value form and are left out, key and all.
class PropertyList
{
public:
    // Parses an XML or binary property list into root. False, with root cleared, when the
    // bytes are neither or are malformed anywhere.
    static bool parse(const char* bytes, size_t size, Value& root);

    // The dictionary as an XML property list. None, byte and integer-keyed map values are
    // left out; keys come out sorted.
    static std::string toXML(const ValueMap& dict);

    // Writes toXML(dict) to a temporary file beside path and renames it over path, so a
    // reader sees the old file or the whole new one.
    static bool writeXMLFile(const ValueMap& dict, const std::string& path);
};

} // namespace kite
