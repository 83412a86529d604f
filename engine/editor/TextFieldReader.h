/*
 * Declares the reader that moves text field settings from JSON, binary or FlatBuffers data into a
 * TextField, overriding the WidgetReader entry points so that each format has its own way in.
 */
#pragma once

#include "editor/WidgetReader.h"

namespace studio {

// Reads text input fields: placeholder, text, font, touch size, length limit and password style.
class TextFieldReader : public WidgetReader
{
public:
    KITE_EDITOR_READER_DECLARE(TextFieldReader);

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    // Protected, so outside code cannot construct a reader directly and goes through what the
    // declaring macro provides.
    TextFieldReader() = default;
};

} // namespace studio
