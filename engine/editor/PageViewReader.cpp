/*
 * Writes a page view's options from editor XML and creates the widget from them. LayoutReader
 * supplies both the parsed XML fields and the method that applies a table, so a page view is read
 * back as a layout is.
 */
#include "editor/PageViewReader.h"

#include "editor/WidgetOptions_generated.h"
#include "ui/PageView.h"

namespace studio {

flatbuffers::Offset<flatbuffers::Table>
PageViewReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    const XmlFields f = readXmlFields(objectData, builder);
    // Index 0 is the background colour, 1 and 2 are the start and end of the gradient. Each gets
    // alpha 255, since the opacity is stored in a field of its own.
    const auto color = [&](int i) {
        return nt::Color(255, static_cast<uint8_t>(f.colors[i][0]), static_cast<uint8_t>(f.colors[i][1]),
                         static_cast<uint8_t>(f.colors[i][2]));
    };
    const nt::Color background = color(0), start = color(1), end = color(2);
    const nt::ColorVector vector(f.vectorX, f.vectorY);
    const nt::CapInsets insets(f.capX, f.capY, f.capWidth, f.capHeight);
    const nt::FlatSize scale9Size(f.scale9Width, f.scale9Height);
    const auto options = nt::CreatePageViewOptions(
        *builder, f.widgetOptions, f.backGroundImage, f.clippingEnabled, &background, &start, &end, f.colorType,
        static_cast<uint8_t>(f.colorOpacity), &vector, &insets, &scale9Size, f.scale9Enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

kite::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    kite::ui::PageView* pageView = kite::ui::PageView::create();
    setPropsWithFlatBuffers(pageView, options);
    return pageView;
}

} // namespace studio

// The layout's table type is named here, while the writer above builds PageViewOptions, so a
// change to either schema concerns both.
KITE_EDITOR_READER_DEFINE(PageViewReader, kite::nodetree::LayoutOptions)
