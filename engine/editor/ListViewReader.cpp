/*
 * Reads list views on top of what the scroll view and panel readers handle. JSON and binary
 * options go through ScrollViewReader first, and then the list's own keys are set. For XML,
 * readXmlFields supplies the panel's part and the list's fields follow it in the same table; the
 * panel fields must keep their places, because applyBackground and applyCommonAndSize read this
 * table as if it were a panel's. Direction and alignment are stored there as text and become enum
 * values only when the table is applied.
 */
#include "editor/ListViewReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "ui/ListView.h"

using kite::Size;
using kite::ui::ListView;
using kite::ui::ScrollView;

namespace studio {

void ListViewReader::setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options)
{
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* listView = static_cast<ListView*>(widget);
    auto* d = DictionaryHelper::getInstance();
    // The direction is fetched as a float and then made an integer. Without its key it is 2, and
    // the gravity below falls back to 3.
    listView->setDirection(
        static_cast<ScrollView::Direction>(truncateToInt(d->getFloatValue_json(options, "direction", 2.0f))));
    listView->setGravity(static_cast<ListView::Gravity>(d->getIntValue_json(options, "gravity", 3)));
    listView->setItemsMargin(d->getFloatValue_json(options, "itemMargin"));
}

void ListViewReader::setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    ScrollViewReader::setPropsFromBinary(widget, loader, options);
    auto* listView = static_cast<ListView*>(widget);
    // A second pass over the options already given to ScrollViewReader, picking out only the
    // list's keys. A missing direction or gravity isn't set here, where the JSON path would apply
    // a default.
    forEachBinaryOption(loader, options, [&](stExpBinNode*, const std::string& key, const std::string& value) {
        if (key == "direction")
            listView->setDirection(static_cast<ScrollView::Direction>(valueToInt(value)));
        else if (key == "gravity")
            listView->setGravity(static_cast<ListView::Gravity>(valueToInt(value)));
        else if (key == "itemMargin")
            listView->setItemsMargin(valueToFloat(value));
    });
}

flatbuffers::Offset<flatbuffers::Table>
ListViewReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    const XmlFields f = readXmlFields(objectData, builder);
    // These stay empty when the attribute is absent, which has a meaning on reading: an empty
    // direction is horizontal.
    std::string directionType, horizontalType, verticalType;
    bool bounce = false;
    // Whole numbers only: atoi turns "12.5" into 12, and the value is made a float again when
    // applied.
    int itemMargin = 0;
    // Kept only when there is no InnerNodeSize child. If the child is there but lacks Width or
    // Height, FloatAttribute gives 0 for it.
    float innerWidth = 200, innerHeight = 300;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        if (name == "DirectionType")
            directionType = value;
        else if (name == "HorizontalType")
            horizontalType = value;
        else if (name == "VerticalType")
            verticalType = value;
        else if (name == "IsBounceEnabled")
            bounce = std::strcmp(value, "True") == 0;
        else if (name == "ItemMargin")
            itemMargin = std::atoi(value);
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "InnerNodeSize") == 0) {
            innerWidth = child->FloatAttribute("Width");
            innerHeight = child->FloatAttribute("Height");
        }
    }
    const auto color = [&](int i) {
        return nt::Color(255, static_cast<uint8_t>(f.colors[i][0]), static_cast<uint8_t>(f.colors[i][1]),
                         static_cast<uint8_t>(f.colors[i][2]));
    };
    const nt::Color background = color(0), start = color(1), end = color(2);
    const nt::ColorVector vector(f.vectorX, f.vectorY);
    const nt::CapInsets insets(f.capX, f.capY, f.capWidth, f.capHeight);
    const nt::FlatSize scale9Size(f.scale9Width, f.scale9Height);
    const nt::FlatSize inner(innerWidth, innerHeight);
    // The strings must be finished before the table is begun, because FlatBuffers can't write a
    // string while a table is open.
    const auto directionText = builder->CreateString(directionType);
    const auto horizontalText = builder->CreateString(horizontalType);
    const auto verticalText = builder->CreateString(verticalType);
    const auto options = nt::CreateListViewOptions(
        *builder, f.widgetOptions, f.backGroundImage, f.clippingEnabled, &background, &start, &end, f.colorType,
        static_cast<uint8_t>(f.colorOpacity), &vector, &insets, &scale9Size, f.scale9Enabled, &inner, 0, bounce,
        itemMargin, directionText, horizontalText, verticalText);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ListViewReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    auto* listView = dynamic_cast<ListView*>(node);
    if (!listView || !table)
        return;
    applyBackground(listView, table);
    const auto* options = reinterpret_cast<const kite::nodetree::ListViewOptions*>(table);
    if (const auto* inner = options->innerContainerSize())
        listView->setInnerContainerSize(Size(inner->width(), inner->height()));
    listView->setBounceEnabled(options->bounceEnabled());

    const std::string direction = options->directionType() ? options->directionType()->str() : "";
    const std::string horizontal = options->horizontalType() ? options->horizontalType()->str() : "";
    const std::string vertical = options->verticalType() ? options->verticalType()->str() : "";
    // Only the alignment across the list's direction is used. Direction "Vertical" with
    // horizontalType "Align_Right" gives VERTICAL and RIGHT, and verticalType is ignored. A
    // direction that is neither empty nor "Vertical" changes neither direction nor gravity.
    if (direction.empty()) {
        listView->setDirection(ScrollView::Direction::HORIZONTAL);
        // An alignment that is neither empty nor one of the names tested here leaves the gravity
        // as it was.
        if (vertical.empty())
            listView->setGravity(ListView::Gravity::TOP);
        else if (vertical == "Align_Bottom")
            listView->setGravity(ListView::Gravity::BOTTOM);
        else if (vertical == "Align_VerticalCenter")
            listView->setGravity(ListView::Gravity::CENTER_VERTICAL);
    } else if (direction == "Vertical") {
        listView->setDirection(ScrollView::Direction::VERTICAL);
        if (horizontal.empty())
            listView->setGravity(ListView::Gravity::LEFT);
        else if (horizontal == "Align_Right")
            listView->setGravity(ListView::Gravity::RIGHT);
        else if (horizontal == "Align_HorizontalCenter")
            listView->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    }
    listView->setItemsMargin(static_cast<float>(options->itemsMargin()));
    // Runs after applyBackground, which has set the nine-slice switch, and gives the list view its
    // final size.
    applyCommonAndSize(listView, table);
}

kite::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    ListView* listView = ListView::create();
    // With null options the list view is returned as created.
    setPropsWithFlatBuffers(listView, options);
    return listView;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(ListViewReader, kite::nodetree::ListViewOptions)
