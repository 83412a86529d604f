/*
 * Sets the font file and text of a bitmap-font label from JSON options, binary nodes or a
 * FlatBuffers table, and writes that table from project XML. Font and text are set by separate
 * calls, so one can be applied without the other. WidgetReader supplies the settings shared with
 * other widgets. The FlatBuffers route also tries the font before using it and shows a note on the
 * widget when that fails.
 */
#include "editor/TextBMFontReader.h"

#include <cstring>

#include <tinyxml2.h>

#include "2d/FontAtlasCache.h"
#include "2d/Label.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "ui/TextBMFont.h"

using kite::ui::TextBMFont;
using kite::ui::Widget;

namespace studio {

void TextBMFontReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = static_cast<TextBMFont*>(widget);
    auto* d = DictionaryHelper::getInstance();

    const rapidjson::Value& file = d->getSubDictionary_json(options, "fileNameData");
    // A null path means the file entry has none; the label then keeps its font but still gets its
    // text, "Text Label" if the options hold none.
    const char* path = d->getStringValue_json(file, P_Path);
    if (d->getIntValue_json(file, P_ResourceType) == 0 && path)
        label->setFntFile(getLayoutFolder() + path);
    label->setString(d->getStringValue_json(options, "text", "Text Label"));
    setColorPropsFromJsonDictionary(widget, options);
}

// Each option is applied as it is met, since neither setter needs the other's value. A key that is
// absent leaves the widget's current font or text in place.
void TextBMFontReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    auto* label = static_cast<TextBMFont*>(widget);
    beginSetBasicProperties(widget);
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        if (key == "fileNameData") {
            const auto type = getResourceTypeFromBinary(loader, child);
            const std::string file = getResourcePath(loader, child, type);
            if (type == Widget::TextureResType::LOCAL && !file.empty())
                label->setFntFile(file);
        } else if (key == "text") {
            label->setString(value);
        }
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextBMFontReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    // Same bytes, new type: the base's generic offset is rewrapped so that it fits the typed
    // widgetOptions field.
    const auto common = flatbuffers::Offset<kite::nodetree::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    // The default text stays only when the element or its LabelText is absent; an empty LabelText
    // replaces it.
    std::string text = "Fnt Text Label", path, plist;
    if (const char* value = objectData ? objectData->Attribute("LabelText") : nullptr)
        text = value;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // Other children are skipped, and a later match overwrites path and plist of an earlier
        // one, even with empty strings.
        if (std::strcmp(child->Name(), "LabelBMFontFile_CNB") != 0)
            continue;
        const char* pathText = child->Attribute("Path");
        const char* plistText = child->Attribute("Plist");
        path = pathText ? pathText : "";
        plist = plistText ? plistText : "";
    }
    // Strings and the nested file table come first, because FlatBuffers allows no other object to
    // be built while a table is open.
    const auto pathString = builder->CreateString(path);
    const auto plistString = builder->CreateString(plist);
    const auto file = kite::nodetree::CreateResourceData(*builder, pathString, plistString, 0);
    const auto textString = builder->CreateString(text);
    const auto options = kite::nodetree::CreateTextBMFontOptions(*builder, common, file, textString);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Does nothing for a null table or a node that is not a TextBMFont. Otherwise the order is font,
// text, common options, then the size flag.
void TextBMFontReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    auto* label = dynamic_cast<TextBMFont*>(node);
    if (!label || !table)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::TextBMFontOptions*>(table);

    // Without its font table the widget keeps the font it has.
    if (const auto* file = options->fileNameData()) {
        const std::string path = file->path() ? file->path()->str() : "";
        const int type = file->resourceType();
        std::string reason;
        if (type == 0) {
            // Existence is tested before parsing, so the two failures read differently: "a.fnt
            // missed" for an absent file, "a.fnt has problem" for one that yields no atlas. Either
            // way setFntFile is not called.
            if (!kite::FileUtils::getInstance()->isFileExist(path))
                reason = "missed";
            else if (!kite::FontAtlasCache::getFontAtlasFNT(path))
                reason = "has problem";
        }
        if (type == 0 && reason.empty()) {
            label->setFntFile(path);
        } else {
            auto* missing = kite::Label::create();
            missing->setString(path + " " + reason);
            label->addChild(missing);
        }
    }
    // Set whether or not the font loaded; a table without text clears the label.
    label->setString(options->text() ? options->text()->str() : std::string());

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // Has to follow the common options, which could otherwise change the flag again.
    label->ignoreContentAdaptWithSize(true);
}

// A null label passes through: setPropsWithFlatBuffers returns at once and the caller gets null.
kite::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    TextBMFont* label = TextBMFont::create();
    setPropsWithFlatBuffers(label, options);
    return label;
}

} // namespace studio

// Keep this table type the same as the one cast to in setPropsWithFlatBuffers.
KITE_EDITOR_READER_DEFINE(TextBMFontReader, kite::nodetree::TextBMFontOptions)
