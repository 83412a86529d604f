/*
 * Declares the reader for scroll views, which overrides the layout reader's JSON, binary and
 * FlatBuffers entry points, including the one that turns editor XML into an options table.
 */
#pragma once

#include <string>

#include "editor/LayoutReader.h"

namespace studio {

class ScrollViewReader : public LayoutReader
{
public:
    static ScrollViewReader* getInstance();
    static kite::Ref* createInstance();

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The resource type of an editor XML image kind.
    int getResourceType(const std::string& key);

    static kite::ObjectFactory::TInfo __Type;

protected:
    // Protected, so code outside the class hierarchy gets its reader through getInstance or
    // createInstance instead of building one directly.
    ScrollViewReader() = default;
};

} // namespace studio
