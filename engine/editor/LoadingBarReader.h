/*
 * Declares the loading bar's side of the JSON, binary and FlatBuffers forms, with WidgetReader as
 * the base for what widgets share.
 */
#pragma once

#include "editor/WidgetReader.h"

namespace studio {

// Reads loading bars: one bar image, its fill direction and percent.
class LoadingBarReader : public WidgetReader
{
public:
    KITE_EDITOR_READER_DECLARE(LoadingBarReader);

    // This and the binary overload fill an existing widget, which must be a LoadingBar; the
    // FlatBuffers overload checks the class itself.
    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    LoadingBarReader() = default;
};

} // namespace studio
