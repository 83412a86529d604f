#pragma once

#include "editor/WidgetReader.h"

namespace studio {

// Reads sliders: a bar, a progress bar, a ball in three states and a percent.
class SliderReader : public WidgetReader
{
public:
    static SliderReader* getInstance();
    static kite::Ref* createInstance();

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    int getResourceType(const std::string& key);

    static kite::ObjectFactory::TInfo __Type;

protected:
    SliderReader() = default;
};

} // namespace studio
