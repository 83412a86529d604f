/*
 * Turns one scene component entry, given as a JSON object or as a run of binary nodes, into the
 * same set of plain members. ComponentEntry::read takes the JSON form when it is present and
 * otherwise the binary one; JSON members are found by name, binary ones by fixed position. The
 * small helpers report absence instead of failing, so a missing class is the one absent member
 * that makes read return false.
 */
#include "editor/ComponentEntry.h"

#include <cctype>
#include <cstdlib>

#include "editor/BinaryLoader.h"
#include "editor/SerializeRecord.h"

namespace studio {

namespace {

// Leaves out untouched on failure, so a member keeps its default. The explicit length keeps text
// that has a zero character inside it whole.
bool jsonString(const rapidjson::Value& object, const char* key, std::string* out)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString())
        return false;
    *out = std::string(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// Fractions are cut toward zero, so 1.9 reads as 1. The strict limits keep the cast defined:
// 2147483648.0 does not fit an int and gives def.
int jsonInt(const rapidjson::Value& object, const char* key, int def)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd())
        return def;
    if (it->value.IsInt())
        return it->value.GetInt();
    if (it->value.IsNumber()) {
        const double value = it->value.GetDouble();
        if (value > -2147483648.0 && value < 2147483648.0)
            return static_cast<int>(value);
    }
    return def;
}

// The child at position of count consecutive children, or null when absent.
stExpBinNode* binChild(stExpBinNode* first, int count, int position)
{
    // Checking the position against count lets read ask for members that a shorter entry does not
    // have.
    if (!first || position < 0 || position >= count)
        return nullptr;
    return first + position;
}

// Binary values arrive as text whatever they mean, so read converts numbers itself after this
// call.
bool binString(BinaryLoader* loader, stExpBinNode* node, std::string* out)
{
    if (!node || node->GetType(loader) == rapidjson::kNullType)
        return false;
    *out = node->GetValue(loader);
    return true;
}

} // namespace

// Meant for a freshly made entry: members that are absent are mostly left as they were, not reset.
bool ComponentEntry::read(const SerializeRecord* record, int fileMemberPosition)
{
    if (!record)
        return false;
    if (record->jsonValue) {
        const rapidjson::Value& entry = *record->jsonValue;
        if (!entry.IsObject())
            return false;
        json = true;
        if (!jsonString(entry, "classname", &className))
            return false;
        if (!jsonString(entry, "name", &componentName))
            componentName = className;
        auto file = entry.FindMember("fileData");
        hasFile = file != entry.MemberEnd() && file->value.IsObject();
        if (hasFile) {
            hasPath = jsonString(file->value, "path", &path);
            hasPlist = jsonString(file->value, "plistFile", &plist);
            // With no usable number the type is -1, which is neither of the types 0 and 1 that
            // ComRender loads.
            resourceType = jsonInt(file->value, "resourceType", -1);
        }
        loop = jsonInt(entry, "loop", 0) != 0;
        hasActionName = jsonString(entry, "selectedactionname", &actionName);
        return true;
    }
    // The binary form needs both the nodes and the loader that decodes them.
    if (!record->binNode || !record->binaryLoader)
        return false;
    BinaryLoader* loader = record->binaryLoader;
    stExpBinNode* first = record->binNode;
    const int count = record->childCount;
    json = false;
    if (!binString(loader, binChild(first, count, 1), &className))
        return false;
    if (!binString(loader, binChild(first, count, 2), &componentName))
        componentName = className;
    // The file member's place differs by caller, so it is passed in; ComRender gives 4.
    stExpBinNode* file = binChild(first, count, fileMemberPosition);
    hasFile = file && file->GetType(loader) != rapidjson::kNullType;
    if (hasFile) {
        // A null child array is fine here, since binChild returns null for it.
        stExpBinNode* fileChildren = file->GetChildArray(loader);
        const int fileCount = file->GetChildNum();
        hasPath = binString(loader, binChild(fileChildren, fileCount, 0), &path);
        hasPlist = binString(loader, binChild(fileChildren, fileCount, 1), &plist);
        std::string type;
        // Text that is no number reads as 0, while an absent value keeps -1.
        if (binString(loader, binChild(fileChildren, fileCount, 2), &type))
            resourceType = std::atoi(type.c_str());
    }
    std::string loopText;
    if (binString(loader, binChild(first, count, 5), &loopText))
        loop = std::atof(loopText.c_str()) != 0.0;
    hasActionName = binString(loader, binChild(first, count, 6), &actionName);
    return true;
}

std::string upperExtension(const std::string& fileName)
{
    const std::string::size_type dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = fileName.substr(dot);
    // std::toupper is undefined for negative values other than EOF, so each char goes through
    // unsigned char first. "scene.v2.csb" gives ".CSB".
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace studio
