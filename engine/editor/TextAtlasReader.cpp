/*
 * Turns serialized settings into a text atlas widget and project XML into the table such a widget
 * is later built from. JSON options, binary nodes and FlatBuffers tables each have their own
 * entry, and each route ends in one setProperty call that takes text, image file, cell size and
 * first character together. Settings shared with other widgets are left to WidgetReader. A table
 * written by createOptionsWithFlatBuffers is read back by setPropsWithFlatBuffers, so the two have
 * to agree on its fields.
 */
#include "editor/TextAtlasReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "ui/TextAtlas.h"

using kite::ui::TextAtlas;
using kite::ui::Widget;

namespace studio {

namespace {

// Cells of a char map whose options leave them out, in every form.
constexpr int kDefaultItemWidth = 24;
constexpr int kDefaultItemHeight = 32;

} // namespace

void TextAtlasReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = static_cast<TextAtlas*>(widget);
    auto* d = DictionaryHelper::getInstance();

    // The char map is a sub-dictionary with its own type and path, while the first character, text
    // and cell size lie beside it in the outer options.
    const rapidjson::Value& charMap = d->getSubDictionary_json(options, "charMapFileData");
    if (d->getIntValue_json(charMap, P_ResourceType) == 0) {
        const char* path = d->getStringValue_json(charMap, P_Path);
        const char* start = d->getStringValue_json(options, "startCharMap");
        // Without a file or a first character there is no char map to set.
        if (path && start) {
            // Folder and path are joined with no separator, so the folder has to bring its own
            // slash: "ui/" and "num.png" give "ui/num.png". With only a path and a first character
            // present, the widget shows "12345678" in cells of 24 by 32.
            atlas->setProperty(d->getStringValue_json(options, "stringValue", "12345678"), getLayoutFolder() + path,
                               d->getIntValue_json(options, "itemWidth", kDefaultItemWidth),
                               d->getIntValue_json(options, "itemHeight", kDefaultItemHeight), start);
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Options come one by one in stored order, but setProperty needs all five values at once, so the
// loop only collects them and the call follows it.
void TextAtlasReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    auto* atlas = static_cast<TextAtlas*>(widget);
    beginSetBasicProperties(widget);

    std::string text, file, start;
    // An empty first character that is present still counts, so its presence is kept in a flag and
    // not judged from the string.
    bool hasCharMap = false, hasStart = false;
    int type = 0;
    float itemWidth = kDefaultItemWidth, itemHeight = kDefaultItemHeight;

    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        if (key == "stringValue") {
            text = value;
        } else if (key == "charMapFileData") {
            // The type is read first because resolving the path depends on it.
            const auto resourceType = getResourceTypeFromBinary(loader, child);
            type = static_cast<int>(resourceType);
            file = getResourcePath(loader, child, resourceType);
            hasCharMap = true;
        } else if (key == "itemWidth") {
            itemWidth = valueToFloat(value);
        } else if (key == "itemHeight") {
            itemHeight = valueToFloat(value);
        } else if (key == "startCharMap") {
            start = value;
            hasStart = true;
        }
    });

    // Sizes are collected as floats but setProperty takes whole cells, hence the conversion here.
    if (hasCharMap && type == 0 && !file.empty() && hasStart)
        atlas->setProperty(text, file, truncateToInt(itemWidth), truncateToInt(itemHeight), start);
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextAtlasReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                              flatbuffers::FlatBufferBuilder* builder)
{
    // The base returns an untyped table offset. Rewrapping its raw value gives the typed offset
    // the widgetOptions field needs, without copying anything.
    const auto common = flatbuffers::Offset<kite::nodetree::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    std::string text = "0123456789", start, path, plist;
    int itemWidth = 0, itemHeight = 0;

    // A null element skips both loops, and a table holding the initial values is still written.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        if (name == "LabelText")
            text = value;
        else if (name == "CharWidth")
            itemWidth = std::atoi(value);
        else if (name == "CharHeight")
            itemHeight = std::atoi(value);
        else if (name == "StartChar")
            start = value;
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // If several children match, the last one wins.
        if (std::strcmp(child->Name(), "LabelAtlasFileImage_CNB") != 0)
            continue;
        // Attribute gives null for a missing name, and a std::string must not be built from null,
        // so absence becomes an empty string.
        const char* pathText = child->Attribute("Path");
        const char* plistText = child->Attribute("Plist");
        path = pathText ? pathText : "";
        plist = plistText ? plistText : "";
    }

    // FlatBuffers cannot build a string or table while another table is open, so the strings and
    // the char-map table are finished before the outer table starts. The type is written as 0, the
    // one value setPropsWithFlatBuffers accepts.
    const auto pathString = builder->CreateString(path);
    const auto plistString = builder->CreateString(plist);
    const auto charMap = kite::nodetree::CreateResourceData(*builder, pathString, plistString, 0);
    const auto textString = builder->CreateString(text);
    const auto startString = builder->CreateString(start);
    const auto options = kite::nodetree::CreateTextAtlasOptions(*builder, common, charMap, textString, startString,
                                                                itemWidth, itemHeight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// A node of another class, or a null table, leaves everything untouched.
void TextAtlasReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    auto* atlas = dynamic_cast<TextAtlas*>(node);
    if (!atlas || !table)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::TextAtlasOptions*>(table);

    // Without its char-map table the widget keeps the char map it has.
    if (const auto* charMap = options->charMapFileData(); charMap && charMap->resourceType() == 0) {
        const std::string path = charMap->path() ? charMap->path()->str() : "";
        if (kite::FileUtils::getInstance()->isFileExist(path)) {
            // String fields are optional in a table and read as null when absent; this turns them
            // into empty strings.
            const auto text = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };
            atlas->setProperty(text(options->stringValue()), path, options->itemWidth(), options->itemHeight(),
                               text(options->startCharMap()));
        } else {
            // The widget keeps its char map and text, and a child label makes the gap visible:
            // "num.png" shows as "num.png missed".
            auto* label = kite::Label::create();
            label->setString(path + " missed");
            atlas->addChild(label);
        }
    }

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // Done after the common options, so whatever they set for this flag is overridden.
    atlas->ignoreContentAdaptWithSize(true);
}

// Should create give null, the cast in setPropsWithFlatBuffers yields null too, nothing is applied
// and null is returned.
kite::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    TextAtlas* atlas = TextAtlas::create();
    setPropsWithFlatBuffers(atlas, options);
    return atlas;
}

} // namespace studio

// The table type named here has to match the one setPropsWithFlatBuffers casts to, as that cast
// checks nothing.
KITE_EDITOR_READER_DEFINE(TextAtlasReader, kite::nodetree::TextAtlasOptions)
