#pragma once

#include <string>

#include "editor/WidgetReader.h"

namespace kite::nodetree {
struct Color;
struct ColorVector;
struct CapInsets;
struct FlatSize;
struct ResourceData;
struct WidgetOptions;
} // namespace kite::nodetree

namespace kite::ui {
class Layout;
}

namespace studio {

// Reads panels: clipping, the background colour or gradient, the background image with its
// nine-slice insets, and the layout type. The scroll, list and page view readers build on it.
class LayoutReader : public WidgetReader
{
public:
    KITE_EDITOR_READER_DECLARE(LayoutReader);

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    LayoutReader() = default;

    // What a panel's editor XML element gives, ready for any of the container options tables.
    struct XmlFields
    {
        flatbuffers::Offset<kite::nodetree::WidgetOptions> widgetOptions;
        flatbuffers::Offset<kite::nodetree::ResourceData> backGroundImage;
        bool clippingEnabled = false;
        int colorType = 0;
        int colorOpacity = 255;
        bool scale9Enabled = false;
        float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
        float scale9Width = 0, scale9Height = 0;
        int colors[3][3] = {};
        float vectorX = 0, vectorY = -0.5f;
    };
    XmlFields readXmlFields(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder);

    // The panel fields every container options table starts with (they share their first ids).
    void applyBackground(kite::ui::Layout* layout, const flatbuffers::Table* options);
    void applyCommonAndSize(kite::ui::Layout* layout, const flatbuffers::Table* options);
};

} // namespace studio
