/*
 * Moves check box settings between the editor's formats and the live widget. JSON dictionaries and
 * binary node trees are applied straight to the widget; editor XML is first written into a
 * FlatBuffers options table, which a later call applies to a box. The JSON, binary and FlatBuffers
 * paths load images through one shared list of loader functions, and the XML and FlatBuffers steps
 * depend on its positions. Properties common to widgets are delegated to WidgetReader or the
 * shared helpers.
 */
#include "editor/CheckBoxReader.h"

#include <cstring>

#include <tinyxml2.h>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "ui/CheckBox.h"

using kite::ui::CheckBox;
using kite::ui::Widget;

namespace studio {

namespace {

using Loader = void (CheckBox::*)(const std::string&, Widget::TextureResType);

// The five images by their JSON and binary key, in the order they are applied.
struct Image
{
    const char* key;
    Loader load;
};
// setPropsWithFlatBuffers uses this list by position, with no key to compare. Moving an entry here
// means moving the matching one in its resources array too, or an image lands in the wrong slot.
const Image kImages[] = {
    {"backGroundBoxData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &CheckBox::loadTextureFrontCrossDisabled},
};

} // namespace

void CheckBoxReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* box = static_cast<CheckBox*>(widget);
    auto* d = DictionaryHelper::getInstance();
    for (const Image& image : kImages) {
        const rapidjson::Value& data = d->getSubDictionary_json(options, image.key);
        // The type is read before the path because getResourcePath needs it to resolve the path.
        const auto type = static_cast<Widget::TextureResType>(d->getIntValue_json(data, P_ResourceType));
        (box->*image.load)(getResourcePath(data, P_Path, type), type);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    auto* box = static_cast<CheckBox*>(widget);
    beginSetBasicProperties(widget);
    // The options must be walked between the begin and end calls. A key that matches no image is
    // passed over here without an error.
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto&) {
        for (const Image& image : kImages) {
            if (key == image.key) {
                const auto type = getResourceTypeFromBinary(loader, child);
                (box->*image.load)(getResourcePath(loader, child, type), type);
                break;
            }
        }
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
CheckBoxReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // FlatBuffers cannot build one table inside another, so the common options are finished before
    // the check box table is started. The raw offset is only given its real type back; nothing is
    // copied.
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    // These values hold when the attribute is missing: not selected, but displayed.
    bool selected = false, display = true;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        // The comparison is exact, so "true" or "1" counts as false. DisplayState="true" would
        // therefore switch the display off.
        const bool flag = std::strcmp(a->Value(), "True") == 0;
        if (name == "CheckedState")
            selected = flag;
        else if (name == "DisplayState")
            display = flag;
    }
    // Element names in the order of the options table's image fields.
    static const char* const kElements[] = {"NormalBackFileData", "PressedBackFileData", "NodeNormalFileData",
                                            "DisableBackFileData", "NodeDisableFileData"};
    // An image without an element keeps its default-constructed resource and still gets a table
    // below.
    XmlResource images[5];
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The index found here carries through to the end. NodeNormalFileData matches at i = 2,
        // fills images[2] and tables[2], is stored as frontCrossData, and is later loaded by
        // kImages[2], loadTextureFrontCross. If an element occurs twice, the later one wins.
        for (size_t i = 0; i < 5; ++i) {
            if (std::strcmp(child->Name(), kElements[i]) == 0) {
                // Attribute returns null when Type is absent, so an empty text takes its place.
                const char* type = child->Attribute("Type");
                images[i] = readXmlResource(child, getResourceType(type ? type : ""), builder);
                break;
            }
        }
    }
    flatbuffers::Offset<nt::ResourceData> tables[5];
    for (size_t i = 0; i < 5; ++i) {
        // Both strings must be complete before CreateResourceData starts its table.
        const auto path = builder->CreateString(images[i].path);
        const auto plist = builder->CreateString(images[i].plist);
        tables[i] = nt::CreateResourceData(*builder, path, plist, images[i].type);
    }
    // From here until Finish, no string or other table may be created in this builder; everything
    // the table refers to has to exist already.
    nt::CheckBoxOptionsBuilder options(*builder);
    options.add_widgetOptions(common);
    options.add_backGroundBoxData(tables[0]);
    options.add_backGroundBoxSelectedData(tables[1]);
    options.add_frontCrossData(tables[2]);
    options.add_backGroundBoxDisabledData(tables[3]);
    options.add_frontCrossDisabledData(tables[4]);
    options.add_selectedState(selected);
    options.add_displayState(display);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void CheckBoxReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // The cast yields null for a null node as well as for a node of another class, so one test
    // covers both.
    auto* box = dynamic_cast<CheckBox*>(node);
    if (!box || !table)
        return;
    // This cast checks nothing: the caller must pass a table that was built as CheckBoxOptions.
    const auto* options = reinterpret_cast<const kite::nodetree::CheckBoxOptions*>(table);
    const kite::nodetree::ResourceData* resources[] = {
        options->backGroundBoxData(), options->backGroundBoxSelectedData(), options->frontCrossData(),
        options->backGroundBoxDisabledData(), options->frontCrossDisabledData()};
    for (size_t i = 0; i < 5; ++i) {
        // A copy of the member pointer lets the lambda capture it by value.
        const Loader load = kImages[i].load;
        setTextureWithFlatBuffers(
            box, resources[i], true,
            [box, load](const std::string& path, Widget::TextureResType type) { (box->*load)(path, type); });
    }
    box->setSelected(options->selectedState());
    // One stored switch drives both calls: with displayState false the box is neither bright nor
    // enabled.
    box->setBright(options->displayState());
    box->setEnabled(options->displayState());
    // The common properties come last, so where they touch something set above, their value
    // stands.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        box, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

// A failed create needs no test of its own: setPropsWithFlatBuffers returns early on null, and
// null is handed back. With null options the result is a box with its default settings.
kite::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    CheckBox* box = CheckBox::create();
    setPropsWithFlatBuffers(box, options);
    return box;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(CheckBoxReader, kite::nodetree::CheckBoxOptions)
