/*
 * Fills a Text label from a JSON dictionary, a binary node tree or a FlatBuffers table, and also
 * packs the editor's XML element into such a table. Outline, shadow and a font file are carried by
 * the FlatBuffers route alone. In that route the order of steps matters: the label's own settings
 * come first, then the shared widget options, then the colour and size corrections that must have
 * the last word over those shared options.
 */
#include "editor/TextReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "ui/Text.h"

using kite::Size;
using kite::ui::Text;
using kite::ui::Widget;

namespace studio {

void TextReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The widget must be a Text, as the cast does not check it.
    auto* text = static_cast<Text*>(widget);
    auto* d = DictionaryHelper::getInstance();

    text->setTouchScaleChangeEnabled(d->getBooleanValue_json(options, "touchScaleEnable"));
    text->setString(d->getStringValue_json(options, "text", "Text Label"));
    text->setFontSize(d->getIntValue_json(options, "fontSize", 20));
    text->setFontName(fontInLayoutFolder(d->getStringValue_json(options, "fontName", "")));
    // The area is taken only as a pair; with one side missing the label keeps its present area.
    if (d->checkObjectExist_json(options, "areaWidth") && d->checkObjectExist_json(options, "areaHeight")) {
        text->setTextAreaSize(
            Size(d->getFloatValue_json(options, "areaWidth"), d->getFloatValue_json(options, "areaHeight")));
    }
    // Alignments are stored as the enum's integer value and cast without a range check, so the
    // data must hold valid enum values. When the key is absent the label's alignment stays as it
    // is.
    if (d->checkObjectExist_json(options, "hAlignment"))
        text->setTextHorizontalAlignment(static_cast<kite::TextHAlignment>(d->getIntValue_json(options, "hAlignment")));
    if (d->checkObjectExist_json(options, "vAlignment"))
        text->setTextVerticalAlignment(static_cast<kite::TextVAlignment>(d->getIntValue_json(options, "vAlignment")));
    setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    auto* text = static_cast<Text*>(widget);
    beginSetBasicProperties(widget);
    // Only keys present in the data change the label; there are no fallbacks as in the JSON route.
    // The area's sides come as separate keys, so each branch keeps the other side: from 0 x 0,
    // areaHeight 40 gives 0 x 40 and areaWidth 120 then gives 120 x 40, and the opposite order
    // ends the same.
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode*, const auto& key, const auto& value) {
        if (key == "touchScaleEnable")
            text->setTouchScaleChangeEnabled(valueToBool(value));
        else if (key == "text")
            text->setString(value);
        else if (key == "fontSize")
            text->setFontSize(valueToInt(value));
        else if (key == "fontName")
            text->setFontName(fontInLayoutFolder(value));
        else if (key == "areaWidth")
            text->setTextAreaSize(Size(valueToFloat(value), text->getTextAreaSize().height));
        else if (key == "areaHeight")
            text->setTextAreaSize(Size(text->getTextAreaSize().width, valueToFloat(value)));
        else if (key == "hAlignment")
            text->setTextHorizontalAlignment(static_cast<kite::TextHAlignment>(valueToInt(value)));
        else if (key == "vAlignment")
            text->setTextVerticalAlignment(static_cast<kite::TextVAlignment>(valueToInt(value)));
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                         flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // Must come before this label's own table is started, because FlatBuffers tables cannot be
    // nested while being built. The offset is only given its concrete type again.
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    bool touchScale = false, customSize = false, outline = false, shadow = false;
    std::string text = "Text Label", fontName, path, plist;
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0, outlineSize = 1, blur = 0;
    float shadowX = 2.0f, shadowY = -2.0f;
    // The components run alpha, red, green, blue, so 255, 0, 0, 0 is opaque black.
    nt::Color outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);

    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        // Flags compare with the exact text "True"; other spellings mean false.
        const bool flag = std::strcmp(value, "True") == 0;
        if (name == "TouchScaleChangeAble")
            touchScale = flag;
        else if (name == "LabelText")
            text = value;
        else if (name == "FontSize")
            fontSize = std::atoi(value);
        else if (name == "FontName")
            fontName = value;
        else if (name == "AreaWidth")
            areaWidth = std::atoi(value);
        else if (name == "AreaHeight")
            areaHeight = std::atoi(value);
        else if (name == "HorizontalAlignmentType") {
            const std::string type = value;
            // The names map to 0, 1 and 2, and an unknown name keeps the value held so far, which
            // is 0 unless an earlier attribute changed it. setPropsWithFlatBuffers later casts the
            // number to the engine's enum, so the two must stay in step.
            hAlignment = type == "HT_Left" ? 0 : type == "HT_Center" ? 1 : type == "HT_Right" ? 2 : hAlignment;
        } else if (name == "VerticalAlignmentType") {
            const std::string type = value;
            vAlignment = type == "VT_Top" ? 0 : type == "VT_Center" ? 1 : type == "VT_Bottom" ? 2 : vAlignment;
        } else if (name == "IsCustomSize")
            customSize = flag;
        else if (name == "OutlineEnabled")
            outline = flag;
        else if (name == "OutlineSize")
            outlineSize = std::atoi(value);
        else if (name == "ShadowEnabled")
            shadow = flag;
        else if (name == "ShadowOffsetX")
            shadowX = static_cast<float>(std::atof(value));
        else if (name == "ShadowOffsetY")
            shadowY = static_cast<float>(std::atof(value));
        else if (name == "ShadowBlurRadius")
            blur = std::atoi(value);
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // A component the element leaves out is that of opaque black.
        const auto colorOf = [child]() {
            const auto part = [child](const char* key, int def) {
                const char* value = child->Attribute(key);
                // The cast keeps the low eight bits, so components should lie in 0 to 255; 300
                // would be stored as 44.
                return static_cast<uint8_t>(value ? std::atoi(value) : def);
            };
            return nt::Color(part("A", 255), part("R", 0), part("G", 0), part("B", 0));
        };
        if (name == "FontResource") {
            const char* pathText = child->Attribute("Path");
            const char* plistText = child->Attribute("Plist");
            // Path and plist are replaced together, so a later FontResource never mixes with parts
            // of an earlier one.
            path = pathText ? pathText : "";
            plist = plistText ? plistText : "";
        } else if (name == "OutlineColor") {
            outlineColor = colorOf();
        } else if (name == "ShadowColor") {
            shadowColor = colorOf();
        }
    }

    // Everything the table refers to by offset has to exist before CreateTextOptions starts it.
    // The two colours are structs stored inline, which is why they are passed by address and not
    // created beforehand.
    const auto pathString = builder->CreateString(path);
    const auto plistString = builder->CreateString(plist);
    const auto font = nt::CreateResourceData(*builder, pathString, plistString, 0);
    const auto fontNameString = builder->CreateString(fontName);
    const auto textString = builder->CreateString(text);
    const auto options = nt::CreateTextOptions(
        *builder, common, font, fontNameString, fontSize, textString, areaWidth, areaHeight, hAlignment, vAlignment,
        touchScale, customSize, outline, &outlineColor, outlineSize, shadow, &shadowColor, shadowX, shadowY, blur);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // Nothing is changed when the node is null or no Text, or when the table is null.
    auto* text = dynamic_cast<Text*>(node);
    if (!text || !table)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::TextOptions*>(table);
    const auto string = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };

    text->setTouchScaleChangeEnabled(options->touchScaleEnable());
    text->setString(string(options->text()));
    text->setFontSize(options->fontSize());
    text->setFontName(string(options->fontName()));
    // An area of 0 x 0, which is what createOptionsWithFlatBuffers writes when the XML gives none,
    // means no fixed area and is skipped. An area of 200 x 0 is not zero and is applied.
    const Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    if (!area.equals(Size::ZERO))
        text->setTextAreaSize(area);
    text->setTextHorizontalAlignment(static_cast<kite::TextHAlignment>(options->hAlignment()));
    text->setTextVerticalAlignment(static_cast<kite::TextVAlignment>(options->vAlignment()));

    const std::string path = options->fontResource() ? string(options->fontResource()->path()) : "";
    // An existing font file overrides the font name set above. If it is missing, that name stays
    // in force and a child label names the lost path.
    if (!path.empty()) {
        if (kite::FileUtils::getInstance()->isFileExist(path)) {
            text->setFontName(path);
        } else {
            auto* missing = kite::Label::create();
            missing->setString(path + " missed");
            text->addChild(missing);
        }
    }
    // The switch alone is not enough: a table may lack the colour, in which case the accessor
    // returns null and the effect is left off.
    if (options->outlineEnabled() && options->outlineColor())
        text->enableOutline(color4Of(options->outlineColor()), options->outlineSize());
    if (options->shadowEnabled() && options->shadowColor()) {
        text->enableShadow(color4Of(options->shadowColor()), Size(options->shadowOffsetX(), options->shadowOffsetY()),
                           options->shadowBlurRadius());
    }

    // The editor's colour colours the glyphs; the node keeps its own.
    const kite::Color3B nodeColor = text->getColor();
    const auto* common = options->widgetOptions();
    // The node colour has to be saved before this call and restored after it, because the shared
    // options carry a colour too. With a white node and a red editor colour, the node ends up
    // white and its text red.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text, reinterpret_cast<const flatbuffers::Table*>(common));
    text->setColor(nodeColor);
    if (common && common->color())
        text->setTextColor(color4Of(common->color()));

    text->setUnifySizeEnabled(false);
    // Without a custom size the label adapts to its content and the stored size is ignored. With
    // one, adapting is switched off first and the stored size is then applied.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize() && common && common->size())
        text->setContentSize(Size(common->size()->width(), common->size()->height()));
}

kite::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Text* text = Text::create();
    // With null options the label is returned as create made it; a null label passes through the
    // dynamic_cast unharmed and is returned as null.
    setPropsWithFlatBuffers(text, options);
    return text;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(TextReader, kite::nodetree::TextOptions)
