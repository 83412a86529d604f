#pragma once

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/BinaryLoader.h"
#include "editor/NodeReaderProtocol.h"

namespace kite::test {

// Layout files written by tools/make_layout_fixtures.py, opened in each of their forms.
inline std::string layoutFixturePath(const std::string& name)
{
    return std::string(KITE_TEST_FIXTURES) + "/layout/" + name;
}

inline std::vector<char> readLayoutFixture(const std::string& name)
{
    std::ifstream in(layoutFixturePath(name), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A JSON fixture whose root object holds one options object per case.
class JsonCases
{
public:
    explicit JsonCases(const std::string& name)
    {
        const std::vector<char> text = readLayoutFixture(name);
        _document.Parse(text.data(), text.size());
        EXPECT_FALSE(_document.HasParseError()) << name;
    }
    const rapidjson::Value& operator[](const char* key) const
    {
        EXPECT_TRUE(_document.HasMember(key)) << key;
        return _document[key];
    }

private:
    rapidjson::Document _document;
};

// The same cases in the binary container: the root's children, found by name.
class ContainerCases
{
public:
    explicit ContainerCases(const std::string& name) : _bytes(readLayoutFixture(name))
    {
        EXPECT_TRUE(loader.ReadBinaryBuffer(_bytes.data(), _bytes.size())) << name;
    }
    studio::stExpBinNode* operator[](const char* key) { return childNamed(loader.GetRootNode(), key); }
    studio::stExpBinNode* childNamed(studio::stExpBinNode* node, const char* key)
    {
        studio::stExpBinNode* children = node ? node->GetChildArray(&loader) : nullptr;
        for (int i = 0; children && i < node->GetChildNum(); ++i) {
            const char* name = children[i].GetName(&loader);
            if (name && std::strcmp(name, key) == 0)
                return &children[i];
        }
        ADD_FAILURE() << "no node " << key;
        return nullptr;
    }

    studio::BinaryLoader loader;

private:
    std::vector<char> _bytes;
};

// An options table file, checked by the verifier against its generated type T.
template <typename T> class OptionsTable
{
public:
    explicit OptionsTable(const std::string& name) : _bytes(readLayoutFixture(name))
    {
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(_bytes.data()), _bytes.size());
        EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr)) << name;
    }
    const flatbuffers::Table* table() const { return flatbuffers::GetRoot<flatbuffers::Table>(_bytes.data()); }

private:
    std::vector<char> _bytes;
};

// An editor XML element converted by a reader into its options table.
class ConvertedXml
{
public:
    ConvertedXml(const std::string& name, studio::NodeReaderProtocol* reader)
    {
        const std::vector<char> text = readLayoutFixture(name);
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(text.data(), text.size()), tinyxml2::XML_SUCCESS) << name;
        _builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &_builder));
    }
    const flatbuffers::Table* table() const
    {
        return flatbuffers::GetRoot<flatbuffers::Table>(_builder.GetBufferPointer());
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

} // namespace kite::test
