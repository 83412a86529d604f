#pragma once

#include <rapidjson/document.h>

namespace studio {

class BinaryLoader;
struct stExpBinNode;

// What a scene component's serialize (and the scene reader's selector) receives for one component
// entry: the entry as JSON, or its children in the binary container. Unused fields stay null.
struct SerializeRecord
{
    const rapidjson::Value* jsonValue = nullptr;
    // The first of the entry's childCount consecutive children; positions past childCount are
    // absent, so nothing reads beyond the entry.
    stExpBinNode* binNode = nullptr;
    BinaryLoader* binaryLoader = nullptr;
    int childCount = 0;
};

} // namespace studio
