#pragma once

#include <string>

namespace studio {

struct SerializeRecord;

// The members a scene component entry shares, read once from either form of a SerializeRecord.
// JSON: a missing or null member is absent; binary: a position past the entry or a null value.
struct ComponentEntry
{
    // False for a missing record, one with neither form set, or an entry without a class.
    bool read(const SerializeRecord* record, int fileMemberPosition);

    bool json = false;
    std::string className;
    // The "name" member, else the class.
    std::string componentName;
    bool hasFile = false;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plist;
    int resourceType = -1;
    bool loop = false;
    bool hasActionName = false;
    std::string actionName;
};

// A file name's extension from its last dot, upper-cased (".JSON"); empty when it has no dot.
std::string upperExtension(const std::string& fileName);

} // namespace studio
