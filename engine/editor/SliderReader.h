#pragma once

#include "editor/WidgetReader.h"

namespace studio {

// Reads sliders: a bar, a progress bar, a ball in three states and a percent.
class SliderReader : public WidgetReader
{
public:
    KITE_EDITOR_READER_DECLARE(SliderReader);

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    SliderReader() = default;
};

} // namespace studio
