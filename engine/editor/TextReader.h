#pragma once

#include "editor/WidgetReader.h"

namespace studio {

// Reads text labels of a system or TrueType font: text, font, size, area, alignment, outline and
// shadow.
class TextReader : public WidgetReader
{
public:
    KITE_EDITOR_READER_DECLARE(TextReader);

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    TextReader() = default;
};

} // namespace studio
