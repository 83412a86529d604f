#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "editor/BinaryLoader.h"
#include "editor/SerializeRecord.h"
#include "platform/FileUtils.h"

namespace kite::test {

// The files of tools/make_scene_fixtures.py.
inline std::string sceneFixture(const std::string& name)
{
    return std::string(KITE_TEST_FIXTURES) + "/scene/" + name;
}

// A file's whole bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While it lives, names resolve in the scene fixtures' folder first.
class SceneSearchPath
{
public:
    SceneSearchPath() : _saved(FileUtils::getInstance()->getSearchPaths())
    {
        FileUtils::getInstance()->addSearchPath(sceneFixture(""), true);
    }
    ~SceneSearchPath()
    {
        FileUtils::getInstance()->setSearchPaths(_saved);
        FileUtils::getInstance()->purgeCachedEntries();
    }

private:
    std::vector<std::string> _saved;
};

// The component entries of entries.json or entries.csb by case name, as serialize records.
class SceneEntries
{
public:
    explicit SceneEntries(bool binary) : _binary(binary)
    {
        std::ifstream in(sceneFixture(binary ? "entries.csb" : "entries.json"), std::ios::binary);
        _bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        _bytes.push_back('\0');
        if (binary)
            EXPECT_TRUE(_loader.ReadBinaryBuffer(_bytes.data(), _bytes.size() - 1));
        else
            EXPECT_FALSE(_document.Parse(_bytes.data()).HasParseError());
    }

    // The record of one case as a reader makes it; an empty record (and a failure) when there is none.
    studio::SerializeRecord record(const std::string& name)
    {
        studio::SerializeRecord out;
        bool found = false;
        if (!_binary) {
            auto it = _document.FindMember(name.c_str());
            found = it != _document.MemberEnd();
            if (found)
                out.jsonValue = &it->value;
        } else if (studio::stExpBinNode* root = _loader.GetRootNode()) {
            studio::stExpBinNode* entries = root->GetChildArray(&_loader);
            for (int i = 0; i < root->GetChildNum() && !found; ++i) {
                found = name == entries[i].GetName(&_loader);
                if (found) {
                    out.binNode = entries[i].GetChildArray(&_loader);
                    out.childCount = entries[i].GetChildNum();
                    out.binaryLoader = &_loader;
                }
            }
        }
        EXPECT_TRUE(found) << "no entry " << name;
        return out;
    }

    bool binary() const { return _binary; }

private:
    bool _binary;
    std::vector<char> _bytes;
    rapidjson::Document _document;
    studio::BinaryLoader _loader;
};

inline const char* formName(bool binary)
{
    return binary ? "binary" : "JSON";
}

} // namespace kite::test
