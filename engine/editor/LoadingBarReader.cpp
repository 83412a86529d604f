/*
 * Fills loading bars from three stored forms: a JSON dictionary, a binary node and a FlatBuffers
 * table. The FlatBuffers form has two halves: one method turns an editor XML element into a table,
 * and setPropsWithFlatBuffers later applies such a table to a given node or to the bar that
 * createNodeWithFlatBuffers makes. Common widget properties go through WidgetReader in each form,
 * first for JSON and binary, last for FlatBuffers.
 */
#include "editor/LoadingBarReader.h"

#include <cstdlib>

#include <tinyxml2.h>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "ui/LoadingBar.h"

using kite::Rect;
using kite::Size;
using kite::ui::LoadingBar;
using kite::ui::Widget;

namespace studio {

void LoadingBarReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The cast is unchecked, so the caller must pass a LoadingBar.
    auto* bar = static_cast<LoadingBar*>(widget);
    auto* d = DictionaryHelper::getInstance();

    const rapidjson::Value& data = d->getSubDictionary_json(options, "textureData");
    const auto type = static_cast<Widget::TextureResType>(d->getIntValue_json(data, P_ResourceType));
    bar->loadTexture(getResourcePath(data, P_Path, type), type);

    const bool scale9 = d->getBooleanValue_json(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // Width and height fall back to 1 when absent, and the insets reach the bar only in scale-9
    // mode.
    const Rect capInsets(d->getFloatValue_json(options, "capInsetsX"), d->getFloatValue_json(options, "capInsetsY"),
                         d->getFloatValue_json(options, "capInsetsWidth", 1.0f),
                         d->getFloatValue_json(options, "capInsetsHeight", 1.0f));
    if (scale9)
        bar->setCapInsets(capInsets);
    bar->setContentSize(Size(d->getFloatValue_json(options, P_Width), d->getFloatValue_json(options, P_Height)));
    bar->setDirection(static_cast<LoadingBar::Direction>(d->getIntValue_json(options, "direction")));
    bar->setPercent(static_cast<float>(d->getIntValue_json(options, "percent", 100)));
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* bar = static_cast<LoadingBar*>(widget);
    // Starting from the bar's present percent means that a node without a "percent" option gets
    // back the value it had, as an int.
    int percent = truncateToInt(bar->getPercent());
    Rect capInsets;

    beginSetBasicProperties(widget);
    // Options are handled one at a time. Texture, scale-9 flag and direction are applied at once,
    // but the four inset parts have to be gathered into one Rect first, so they wait in a local,
    // as the percent does.
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        if (key == "scale9Enable") {
            bar->setScale9Enabled(valueToBool(value));
        } else if (key == "textureData") {
            const auto type = getResourceTypeFromBinary(loader, child);
            bar->loadTexture(getResourcePath(loader, child, type), type);
        } else if (key == "capInsetsX") {
            capInsets.origin.x = valueToFloat(value);
        } else if (key == "capInsetsY") {
            capInsets.origin.y = valueToFloat(value);
        } else if (key == "capInsetsWidth") {
            capInsets.size.width = valueToFloat(value);
        } else if (key == "capInsetsHeight") {
            capInsets.size.height = valueToFloat(value);
        } else if (key == "direction") {
            bar->setDirection(static_cast<LoadingBar::Direction>(valueToInt(value)));
        } else if (key == "percent") {
            percent = valueToInt(value);
        }
    });
    // Tested after the loop, when the flag is final wherever "scale9Enable" stood among the
    // options.
    if (bar->isScale9Enabled())
        bar->setCapInsets(capInsets);
    bar->setPercent(static_cast<float>(percent));
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
LoadingBarReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // FlatBuffers cannot start a string or table while another table is open, so the common
    // options, both strings and the resource data are finished before CreateLoadingBarOptions.
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    // These stand when the element lacks the attributes: 80 percent here, where the JSON form
    // falls back to 100. A "ProgressInfo" of "45" gives 45, and text without a leading number
    // gives 0.
    int percent = 80, direction = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const std::string value = a->Value();
        // Only the exact text "Left_To_Right" gives 0; other text gives 1.
        if (name == "ProgressType")
            direction = value == "Left_To_Right" ? 0 : 1;
        else if (name == "ProgressInfo")
            percent = std::atoi(value.c_str());
    }
    XmlResource image;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) == "ImageFileData") {
            const char* type = child->Attribute("Type");
            image = readXmlResource(child, getResourceType(type ? type : ""), builder);
        }
    }
    const auto path = builder->CreateString(image.path);
    const auto plist = builder->CreateString(image.plist);
    const auto texture = nt::CreateResourceData(*builder, path, plist, image.type);
    const auto options = nt::CreateLoadingBarOptions(*builder, common, texture, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // The node may be of another class, so the cast is checked; a node that is no loading bar is
    // left untouched.
    auto* bar = dynamic_cast<LoadingBar*>(node);
    if (!bar || !table)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::LoadingBarOptions*>(table);
    setTextureWithFlatBuffers(
        bar, options->textureData(), true,
        [bar](const std::string& path, Widget::TextureResType type) { bar->loadTexture(path, type); });
    bar->setDirection(static_cast<LoadingBar::Direction>(options->direction()));
    bar->setPercent(static_cast<float>(options->percent()));
    // Applied after the bar's own settings, so the common options have the last word on a property
    // both touch.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        bar, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

kite::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    LoadingBar* bar = LoadingBar::create();
    // Null options make this return early, and the bar keeps its defaults.
    setPropsWithFlatBuffers(bar, options);
    return bar;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(LoadingBarReader, kite::nodetree::LoadingBarOptions)
