/*
 * Configures a button from three sources: a JSON dictionary, the binary container and a
 * FlatBuffers table, and also writes that table from the editor's XML. The JSON and binary paths
 * let WidgetReader apply the common options before the button's own, whereas the FlatBuffers path
 * applies them near the end and settles the content size after that. In each path the scale-9
 * insets and size go on after the textures are loaded. Nothing is kept between calls, so what one
 * step needs from another is gathered in locals or read back from the button.
 */
#include "editor/ButtonReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "ui/Button.h"

using kite::Color3B;
using kite::Rect;
using kite::Size;
using kite::ui::Button;
using kite::ui::Widget;

namespace studio {

// The widget must really be a Button, because the cast below is not checked; the FlatBuffers path
// checks it with dynamic_cast instead.
void ButtonReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = static_cast<Button*>(widget);
    auto* d = DictionaryHelper::getInstance();

    const bool scale9 = d->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    // The three states differ only in their key and in the Button method that loads them. The
    // resource type is read first because the path is resolved according to it.
    const auto image = [&](const char* key, void (Button::*load)(const std::string&, Widget::TextureResType)) {
        const rapidjson::Value& data = d->getSubDictionary_json(options, key);
        const auto type = static_cast<Widget::TextureResType>(d->getIntValue_json(data, P_ResourceType));
        (button->*load)(getResourcePath(data, P_Path, type), type);
    };
    image("normalData", &Button::loadTextureNormal);
    image("pressedData", &Button::loadTexturePressed);
    image("disabledData", &Button::loadTextureDisabled);

    if (scale9) {
        button->setCapInsets(
            Rect(d->getFloatValue_json(options, "capInsetsX"), d->getFloatValue_json(options, "capInsetsY"),
                 d->getFloatValue_json(options, "capInsetsWidth"), d->getFloatValue_json(options, "capInsetsHeight")));
        // The size is applied only when both sides are present; with just one, the button keeps
        // the size it has.
        if (d->checkObjectExist_json(options, "scale9Width") && d->checkObjectExist_json(options, "scale9Height")) {
            button->setContentSize(
                Size(d->getFloatValue_json(options, "scale9Width"), d->getFloatValue_json(options, "scale9Height")));
        }
    }
    // A null result leaves the title as it is, so it never reaches the std::string parameter.
    if (const char* text = d->getStringValue_json(options, "text"))
        button->setTitleText(text);
    // A missing channel counts as 255, so a dictionary without colours gives a white title. The
    // cast keeps the low eight bits: 256 would become 0.
    button->setTitleColor(Color3B(static_cast<uint8_t>(d->getIntValue_json(options, "textColorR", 255)),
                                  static_cast<uint8_t>(d->getIntValue_json(options, "textColorG", 255)),
                                  static_cast<uint8_t>(d->getIntValue_json(options, "textColorB", 255))));
    button->setTitleFontSize(static_cast<float>(d->getIntValue_json(options, "fontSize", 14)));
    button->setTitleFontName(d->getStringValue_json(options, "fontName", ""));
    // Comes last, after the button's own options have been applied.
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* button = static_cast<Button*>(widget);
    // Insets, size and title colour arrive as separate options, one number each, so they are
    // collected here and applied once the walk is over. Colour channels that never arrive stay at
    // 255.
    Rect capInsets;
    Size scale9Size;
    int textColor[3] = {255, 255, 255};

    // Brackets the walk over the button's options together with endSetBasicProperties below; the
    // two calls must stay paired.
    beginSetBasicProperties(widget);
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        // For a texture option the child node itself is needed, not its text: both the resource
        // type and the path are read from it.
        const auto image = [&](void (Button::*load)(const std::string&, Widget::TextureResType)) {
            const auto type = getResourceTypeFromBinary(loader, child);
            (button->*load)(getResourcePath(loader, child, type), type);
        };
        if (key == "scale9Enable")
            button->setScale9Enabled(valueToBool(value));
        else if (key == "normalData")
            image(&Button::loadTextureNormal);
        else if (key == "pressedData")
            image(&Button::loadTexturePressed);
        else if (key == "disabledData")
            image(&Button::loadTextureDisabled);
        else if (key == "text")
            button->setTitleText(value);
        else if (key == "capInsetsX")
            capInsets.origin.x = valueToFloat(value);
        else if (key == "capInsetsY")
            capInsets.origin.y = valueToFloat(value);
        else if (key == "capInsetsWidth")
            capInsets.size.width = valueToFloat(value);
        else if (key == "capInsetsHeight")
            capInsets.size.height = valueToFloat(value);
        else if (key == "scale9Width")
            scale9Size.width = valueToFloat(value);
        else if (key == "scale9Height")
            scale9Size.height = valueToFloat(value);
        else if (key == "textColorR")
            textColor[0] = valueToInt(value);
        else if (key == "textColorG")
            textColor[1] = valueToInt(value);
        else if (key == "textColorB")
            textColor[2] = valueToInt(value);
        else if (key == "fontSize")
            button->setTitleFontSize(valueToFloat(value));
        else if (key == "fontName")
            button->setTitleFontName(value);
    });
    endSetBasicProperties(widget);

    // The flag is read back from the button because scale9Enable may come before or after the
    // insets in the document. Applying them only now makes the result independent of that order.
    if (button->isScale9Enabled()) {
        button->setCapInsets(capInsets);
        button->setContentSize(scale9Size);
    }
    button->setTitleColor(Color3B(static_cast<uint8_t>(textColor[0]), static_cast<uint8_t>(textColor[1]),
                                  static_cast<uint8_t>(textColor[2])));
}

flatbuffers::Offset<flatbuffers::Table>
ButtonReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // The common options become a finished table of their own, which the button's table refers to.
    // The plain table offset is given its real type again.
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    bool scale9 = false, display = true, outline = false, shadow = false;
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, sizeWidth = 0, sizeHeight = 0;
    // The values here and below stand for attributes and elements the XML leaves out: a shadow
    // offset of (2, -2), font size 14, an outline 1 wide and no blur.
    float shadowX = 2.0f, shadowY = -2.0f;
    std::string text, fontName;
    int fontSize = 14, outlineSize = 1, blur = 0;
    // The channel order is alpha, red, green, blue: the text starts as opaque white, the outline
    // and the shadow as opaque black.
    nt::Color textColor(255, 255, 255, 255), outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);
    XmlResource images[3];
    XmlResource font;

    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        // Worked out for each attribute but used only by the switches. The match is exact, so
        // "true" or "1" counts as off.
        const bool flag = std::strcmp(value, "True") == 0;
        if (name == "Scale9Enable")
            scale9 = scale9 || flag;
        else if (name == "Scale9OriginX")
            capX = static_cast<float>(std::atof(value));
        else if (name == "Scale9OriginY")
            capY = static_cast<float>(std::atof(value));
        else if (name == "Scale9Width")
            capWidth = static_cast<float>(std::atof(value));
        else if (name == "Scale9Height")
            capHeight = static_cast<float>(std::atof(value));
        else if (name == "ButtonText")
            text = value;
        else if (name == "FontSize")
            fontSize = std::atoi(value);
        else if (name == "FontName")
            fontName = value;
        else if (name == "DisplayState")
            display = flag;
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
    // Child elements are read after the attributes because the Size element depends on scale9,
    // which an attribute sets. If an element is repeated, the last one wins.
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // A missing channel takes the given default, while a text that is not a number gives 0
        // through atoi. Values past 255 keep only their low eight bits.
        const auto part = [child](const char* key, int def) {
            const char* value = child->Attribute(key);
            return static_cast<uint8_t>(value ? std::atoi(value) : def);
        };
        const auto typeOf = [&]() {
            const char* type = child->Attribute("Type");
            return getResourceType(type ? type : "");
        };
        // Without scale-9 the stored size stays 0 by 0; the loader then ignores it and takes the
        // size from the common options. A missing X or Y reads as 0.
        if (name == "Size" && scale9) {
            sizeWidth = static_cast<float>(std::atof(child->Attribute("X") ? child->Attribute("X") : ""));
            sizeHeight = static_cast<float>(std::atof(child->Attribute("Y") ? child->Attribute("Y") : ""));
        } else if (name == "TextColor") {
            // The title has no alpha of its own.
            textColor = nt::Color(255, part("R", 255), part("G", 255), part("B", 255));
        } else if (name == "NormalFileData") {
            images[0] = readXmlResource(child, typeOf(), builder);
        } else if (name == "PressedFileData") {
            images[1] = readXmlResource(child, typeOf(), builder);
        } else if (name == "DisabledFileData") {
            images[2] = readXmlResource(child, typeOf(), builder);
        } else if (name == "FontResource") {
            // Fonts are files, never sheets.
            font = readXmlResource(child, 0, builder);
            // The file is read as type 0, but the type named in the XML is still recorded in the
            // table.
            font.type = typeOf();
        } else if (name == "OutlineColor") {
            outlineColor = nt::Color(part("A", 255), part("R", 0), part("G", 0), part("B", 0));
        } else if (name == "ShadowColor") {
            shadowColor = nt::Color(part("A", 255), part("R", 0), part("G", 0), part("B", 0));
        }
    }

    // Nested strings and tables have to be complete before the options table is begun, so each
    // resource is built here first. An element the XML lacks still gives a table, holding the
    // defaults of XmlResource.
    const auto table = [builder](const XmlResource& resource) {
        const auto path = builder->CreateString(resource.path);
        const auto plist = builder->CreateString(resource.plist);
        return nt::CreateResourceData(*builder, path, plist, resource.type);
    };
    const auto normal = table(images[0]);
    const auto pressed = table(images[1]);
    const auto disabled = table(images[2]);
    const auto fontTable = table(font);
    const auto textString = builder->CreateString(text);
    const auto fontNameString = builder->CreateString(fontName);
    const nt::CapInsets capInsets(capX, capY, capWidth, capHeight);
    const nt::FlatSize scale9Size(sizeWidth, sizeHeight);
    // The arguments are positional and many share a type, so a swapped pair would still compile;
    // keep them in the order of the generated function. Colours, insets and size are structs
    // passed by pointer and copied into the table, so locals are enough.
    const auto options =
        nt::CreateButtonOptions(*builder, common, normal, pressed, disabled, fontTable, textString, fontNameString,
                                fontSize, &textColor, &capInsets, &scale9Size, scale9, display, outline, &outlineColor,
                                outlineSize, shadow, &shadowColor, shadowX, shadowY, blur);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ButtonReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // A node of another class or a null table leaves everything untouched. The table itself is not
    // checked and must have been built as ButtonOptions.
    auto* button = dynamic_cast<Button*>(node);
    if (!button || !table)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::ButtonOptions*>(table);

    const bool scale9 = options->scale9Enable();
    button->setScale9Enabled(scale9);
    // Wraps a Button member function as a plain callable taking path and type, so that one texture
    // helper can serve all three states. The button and the member pointer are captured by value,
    // so the inner lambda may outlive this call.
    const auto load = [button](void (Button::*loader)(const std::string&, Widget::TextureResType)) {
        return
            [button, loader](const std::string& path, Widget::TextureResType type) { (button->*loader)(path, type); };
    };
    setTextureWithFlatBuffers(button, options->normalData(), false, load(&Button::loadTextureNormal));
    setTextureWithFlatBuffers(button, options->pressedData(), false, load(&Button::loadTexturePressed));
    setTextureWithFlatBuffers(button, options->disabledData(), false, load(&Button::loadTextureDisabled));

    // A string or colour the table lacks leaves the button's own.
    if (options->text())
        button->setTitleText(options->text()->str());
    if (const auto* color = options->textColor())
        button->setTitleColor(Color3B(color->r(), color->g(), color->b()));
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    if (options->fontName())
        button->setTitleFontName(options->fontName()->str());

    const auto* font = options->fontResource();
    const std::string fontPath = font && font->path() ? font->path()->str() : "";
    if (!fontPath.empty()) {
        // The font file is tried after the plain font name and replaces it when it exists. When it
        // does not, the name set above stays and a label child shows which path was not found.
        if (kite::FileUtils::getInstance()->isFileExist(fontPath)) {
            button->setTitleFontName(fontPath);
        } else {
            auto* missing = kite::Label::create();
            missing->setString(fontPath + " missed");
            button->addChild(missing);
        }
    }

    // One stored flag drives both the look and the reaction to input, so a button saved as
    // disabled is dimmed and inactive together.
    button->setBright(options->displayState());
    button->setEnabled(options->displayState());
    // Effects go on the title's label after its text, colour, size and font are set. They are left
    // out when the button has no title label or the table lacks the colour.
    if (kite::Label* title = button->getTitleRenderer()) {
        if (options->outlineEnabled() && options->outlineColor())
            title->enableOutline(color4Of(options->outlineColor()), options->outlineSize());
        if (options->shadowEnabled() && options->shadowColor()) {
            title->enableShadow(color4Of(options->shadowColor()),
                                Size(options->shadowOffsetX(), options->shadowOffsetY()), options->shadowBlurRadius());
        }
    }

    // May be null, in which case the common reader is handed a null table and the size fallback
    // below is skipped.
    const auto* common = options->widgetOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(button, reinterpret_cast<const flatbuffers::Table*>(common));

    if (scale9) {
        // Automatic sizing is switched off before the stored size is set, so that the size comes
        // from the table and not from the texture. This follows the common options so that they
        // cannot replace the scale-9 size.
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const auto* insets = options->capInsets())
            button->setCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const auto* size = options->scale9Size())
            button->setContentSize(Size(size->width(), size->height()));
    } else if (common && common->size()) {
        button->setContentSize(Size(common->size()->width(), common->size()->height()));
    }
}

// A null table still gives a button, left as Button::create made it, because
// setPropsWithFlatBuffers returns early.
kite::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Button* button = Button::create();
    setPropsWithFlatBuffers(button, options);
    return button;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(ButtonReader, kite::nodetree::ButtonOptions)
