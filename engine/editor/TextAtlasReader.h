#pragma once

#include "editor/WidgetReader.h"

namespace studio {

// Reads text atlases: a text drawn from a char-map image of fixed cells. Only a local char-map file
// is ever used.
class TextAtlasReader : public WidgetReader
{
public:
    KITE_EDITOR_READER_DECLARE(TextAtlasReader);

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    TextAtlasReader() = default;
};

} // namespace studio
