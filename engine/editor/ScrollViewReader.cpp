/*
 * Reads scroll view settings from three sources: a JSON dictionary, a binary option list, and a
 * FlatBuffers table that it also builds from the editor's XML. The first two let LayoutReader set
 * the layout part and then add the inner container size, direction and bounce. The table path
 * applies the background, the scroll settings and then the common properties, and needs no earlier
 * call, since creating a node also sets its properties.
 */
#include "editor/ScrollViewReader.h"

#include <cstring>

#include <tinyxml2.h>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "ui/ScrollView.h"

using kite::Size;
using kite::ui::ScrollView;

namespace studio {

void ScrollViewReader::setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options)
{
    // The base reader accepts any widget, but the unchecked cast below requires a ScrollView.
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* scrollView = static_cast<ScrollView*>(widget);
    auto* d = DictionaryHelper::getInstance();
    scrollView->setInnerContainerSize(
        Size(d->getFloatValue_json(options, "innerWidth", 200), d->getFloatValue_json(options, "innerHeight", 200)));
    // The direction is read as a float and truncated to the enum's number; a missing one gives 1.
    scrollView->setDirection(
        static_cast<ScrollView::Direction>(truncateToInt(d->getFloatValue_json(options, "direction", 1.0f))));
    scrollView->setBounceEnabled(d->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    LayoutReader::setPropsFromBinary(widget, loader, options);
    auto* scrollView = static_cast<ScrollView*>(widget);
    // Width and height arrive as separate options in any order, so they are collected and set once
    // after the loop. A missing side stays 0, where the JSON form uses 200.
    float innerWidth = 0, innerHeight = 0;
    forEachBinaryOption(loader, options, [&](stExpBinNode*, const std::string& key, const std::string& value) {
        if (key == "innerWidth")
            innerWidth = valueToFloat(value);
        else if (key == "innerHeight")
            innerHeight = valueToFloat(value);
        else if (key == "direction")
            scrollView->setDirection(static_cast<ScrollView::Direction>(valueToInt(value)));
        else if (key == "bounceEnable")
            scrollView->setBounceEnabled(valueToBool(value));
    });
    scrollView->setInnerContainerSize(Size(innerWidth, innerHeight));
}

flatbuffers::Offset<flatbuffers::Table>
ScrollViewReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // This comes first because its result already holds offsets made in the builder, such as the
    // widget options, and these must be complete before the scroll view table starts.
    const XmlFields f = readXmlFields(objectData, builder);
    int direction = 0;
    bool bounce = false;
    float innerWidth = 200, innerHeight = 300;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const std::string value = a->Value();
        // These numbers are cast straight to ScrollView::Direction on loading, so they must match
        // that enum. "Horizontal" is stored as 2, and an unknown word as 0.
        if (name == "ScrollDirectionType")
            direction = value == "Vertical" ? 1 : value == "Horizontal" ? 2 : value == "Vertical_Horizontal" ? 3 : 0;
        else if (name == "IsBounceEnabled")
            bounce = value == "True";
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "InnerNodeSize") == 0) {
            // An InnerNodeSize element replaces both defaults: an attribute it lacks reads as 0,
            // not as 200 or 300.
            innerWidth = child->FloatAttribute("Width");
            innerHeight = child->FloatAttribute("Height");
        }
    }
    // The first component is fixed at 255; the background's opacity is stored in a field of its
    // own.
    const auto color = [&](int i) {
        return nt::Color(255, static_cast<uint8_t>(f.colors[i][0]), static_cast<uint8_t>(f.colors[i][1]),
                         static_cast<uint8_t>(f.colors[i][2]));
    };
    const nt::Color background = color(0), start = color(1), end = color(2);
    const nt::ColorVector vector(f.vectorX, f.vectorY);
    const nt::CapInsets insets(f.capX, f.capY, f.capWidth, f.capHeight);
    const nt::FlatSize scale9Size(f.scale9Width, f.scale9Height);
    const nt::FlatSize inner(innerWidth, innerHeight);
    // Structs are copied into the table during this call, so passing the addresses of locals is
    // enough.
    const auto options =
        nt::CreateScrollViewOptions(*builder, f.widgetOptions, f.backGroundImage, f.clippingEnabled, &background,
                                    &start, &end, f.colorType, static_cast<uint8_t>(f.colorOpacity), &vector, &insets,
                                    &scale9Size, f.scale9Enabled, &inner, direction, bounce);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ScrollViewReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // A null node or one of another type is left untouched.
    auto* scrollView = dynamic_cast<ScrollView*>(node);
    if (!scrollView || !table)
        return;
    applyBackground(scrollView, table);
    const auto* options = reinterpret_cast<const kite::nodetree::ScrollViewOptions*>(table);
    // A table without an inner size keeps the one the view already has.
    if (const auto* inner = options->innerContainerSize())
        scrollView->setInnerContainerSize(Size(inner->width(), inner->height()));
    scrollView->setDirection(static_cast<ScrollView::Direction>(options->direction()));
    scrollView->setBounceEnabled(options->bounceEnabled());
    applyCommonAndSize(scrollView, table);
}

kite::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    ScrollView* scrollView = ScrollView::create();
    // Null options still give a scroll view, with its initial settings.
    setPropsWithFlatBuffers(scrollView, options);
    return scrollView;
}

} // namespace studio

// Stands outside the namespace because the macro opens studio itself. The table type must be the
// one createOptionsWithFlatBuffers writes, since verifyOptions casts to it.
KITE_EDITOR_READER_DEFINE(ScrollViewReader, kite::nodetree::ScrollViewOptions)
