#pragma once

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "editor/NodeReaderProtocol.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"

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

// A director drawing into a small headless view, with the test fixtures' folders searched for the
// files a node names; the search paths are put back afterwards.
class NodeReaderDirectorFixture : public HeadlessDirectorFixture
{
protected:
    NodeReaderDirectorFixture(const char* name, int width, int height)
        : HeadlessDirectorFixture(name, width, height), _width(width), _height(height)
    {
    }
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/");
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        HeadlessDirectorFixture::TearDown();
    }

    // Draws node alone in a scene on black and reads the frame back, top row first.
    std::vector<unsigned char> draw(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        director->replaceScene(scene);
        director->mainLoop();
        director->mainLoop();
        std::vector<unsigned char> pixels(static_cast<size_t>(_width) * _height * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }
    // RGBA of a drawn frame at (x, y), y counted from the bottom as node space is.
    std::vector<unsigned char> at(const std::vector<unsigned char>& pixels, int x, int y) const
    {
        const size_t offset = (static_cast<size_t>(_height - 1 - y) * _width + static_cast<size_t>(x)) * 4;
        return std::vector<unsigned char>(pixels.begin() + offset, pixels.begin() + offset + 4);
    }

    // The texts of the labels among a node's children, in order.
    static std::vector<std::string> labelTexts(Node* node)
    {
        std::vector<std::string> texts;
        for (Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<Label*>(child))
                texts.push_back(label->getString());
        }
        return texts;
    }

private:
    int _width;
    int _height;
    std::vector<std::string> _searchPaths;
};

} // namespace kite::test
