#pragma once

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "editor/NodeReaderProtocol.h"

namespace kite::test {

// One editor XML element, converted by a reader into its options table; the buffer lives as long
// as this object.
class XmlOptions
{
public:
    XmlOptions(const char* xml, studio::NodeReaderProtocol* reader)
    {
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS) << xml;
        _builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &_builder));
        flatbuffers::Verifier verifier(_builder.GetBufferPointer(), _builder.GetSize());
        EXPECT_TRUE(reader->verifyOptions(verifier, table())) << xml;
    }
    const flatbuffers::Table* table() const
    {
        return flatbuffers::GetRoot<flatbuffers::Table>(_builder.GetBufferPointer());
    }
    template <typename T> const T* as() const { return flatbuffers::GetRoot<T>(_builder.GetBufferPointer()); }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

// A table built by a test; finish() returns it as the reader receives it.
class BuiltOptions
{
public:
    template <typename T> const flatbuffers::Table* finish(flatbuffers::Offset<T> root)
    {
        builder.Finish(root);
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }

    flatbuffers::FlatBufferBuilder builder;
};

} // namespace kite::test
