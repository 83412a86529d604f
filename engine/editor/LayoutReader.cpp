/*
 * Fills a panel's properties from a JSON dictionary, a binary node tree, or a FlatBuffers table
 * that is itself built from editor XML. The JSON and binary paths run the base WidgetReader first
 * and then set the panel's own fields. On the XML path, readXmlFields gathers the values,
 * createOptionsWithFlatBuffers writes them into the buffer, and setPropsWithFlatBuffers reads them
 * back through applyBackground and applyCommonAndSize. Readers of other containers share these
 * helpers, so their tables have to agree with LayoutOptions in the fields used here.
 */
#include "editor/LayoutReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "2d/SpriteFrameCache.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

using kite::Color3B;
using kite::Size;
using kite::Vec2;
using kite::ui::Layout;
using kite::ui::Widget;

namespace studio {

namespace {

// Null, which is what a missing attribute gives, becomes 0, and so does text that doesn't start
// with a number. Trailing text is ignored, so "12.5px" gives 12.5.
float xmlFloat(const char* text)
{
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

// Stops at the first character that isn't part of a whole number, so "12.7" gives 12; null gives
// 0.
int xmlInt(const char* text)
{
    return text ? std::atoi(text) : 0;
}

// Only the exact spelling "True" counts: "true", "1" and a missing attribute are false.
bool xmlBool(const char* text)
{
    return text && std::strcmp(text, "True") == 0;
}

// The pointer must not be null, so callers test optional colours first. Alpha is dropped.
Color3B colorOf(const kite::nodetree::Color* color)
{
    return Color3B(color->r(), color->g(), color->b());
}

// The background colours a JSON panel gets without its keys depend on what the panel is.
struct JsonColorDefaults
{
    Color3B color, start, end;
};

// dynamic_cast also matches a derived object, so where one of these classes derives from another,
// the narrower one must be tested first. Keep PageView and ListView ahead of ScrollView; a widget
// that is none of them gets the last set.
JsonColorDefaults jsonColorDefaults(Widget* widget)
{
    if (dynamic_cast<kite::ui::PageView*>(widget))
        return {Color3B(150, 150, 100), Color3B(255, 255, 255), Color3B(255, 150, 100)};
    if (dynamic_cast<kite::ui::ListView*>(widget))
        return {Color3B(150, 150, 255), Color3B(255, 255, 255), Color3B(150, 150, 255)};
    if (dynamic_cast<kite::ui::ScrollView*>(widget))
        return {Color3B(255, 150, 100), Color3B(255, 255, 255), Color3B(255, 150, 100)};
    return {Color3B(150, 200, 255), Color3B(255, 255, 255), Color3B(150, 200, 255)};
}

} // namespace

void LayoutReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The cast is unchecked: the caller must pass a Layout or a class derived from it.
    auto* layout = static_cast<Layout*>(widget);
    auto* d = DictionaryHelper::getInstance();

    // With this flag set, the stored width and height are ignored and the panel takes the window's
    // size.
    if (d->getBooleanValue_json(options, P_AdaptScreen))
        layout->setContentSize(kite::Director::getInstance()->getWinSize());
    else
        layout->setContentSize(Size(d->getFloatValue_json(options, P_Width), d->getFloatValue_json(options, P_Height)));

    layout->setClippingEnabled(d->getBooleanValue_json(options, "clipAble"));
    const bool scale9 = d->getBooleanValue_json(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    const JsonColorDefaults defaults = jsonColorDefaults(widget);
    // Each channel falls back on its own. A plain panel whose options hold only bgColorR = 10 gets
    // the background (10, 200, 255). Values are cut to eight bits, so 256 would become 0.
    const auto color = [&](const char* r, const char* g, const char* b, const Color3B& def) {
        return Color3B(static_cast<uint8_t>(d->getIntValue_json(options, r, def.r)),
                       static_cast<uint8_t>(d->getIntValue_json(options, g, def.g)),
                       static_cast<uint8_t>(d->getIntValue_json(options, b, def.b)));
    };
    const Color3B background = color("bgColorR", "bgColorG", "bgColorB", defaults.color);
    const Color3B start = color("bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const Color3B end = color("bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    layout->setBackGroundColorVector(
        Vec2(d->getFloatValue_json(options, "vectorX"), d->getFloatValue_json(options, "vectorY", -0.5f)));

    const int opacity = d->getIntValue_json(options, "bgColorOpacity", 100);
    layout->setBackGroundColorType(
        static_cast<Layout::BackGroundColorType>(d->getIntValue_json(options, "colorType", 1)));
    // The gradient's two ends and the single colour go through different overloads, and both are
    // set whatever the colour type is.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(background);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));

    const rapidjson::Value& image = d->getSubDictionary_json(options, "backGroundImageData");
    const auto type = static_cast<Widget::TextureResType>(d->getIntValue_json(image, P_ResourceType));
    layout->setBackGroundImage(getResourcePath(image, P_Path, type), type);

    // Insets are read only for a nine-slice image; a missing width or height then becomes 1.
    if (scale9) {
        layout->setBackGroundImageCapInsets(kite::Rect(d->getFloatValue_json(options, "capInsetsX"),
                                                       d->getFloatValue_json(options, "capInsetsY"),
                                                       d->getFloatValue_json(options, "capInsetsWidth", 1.0f),
                                                       d->getFloatValue_json(options, "capInsetsHeight", 1.0f)));
    }
    layout->setLayoutType(static_cast<Layout::Type>(d->getIntValue_json(options, "layoutType")));

    // The image's tint and opacity default to white and 255, while the fill's opacity above
    // defaults to 100.
    layout->setBackGroundImageColor(color(P_ColorR, P_ColorG, P_ColorB, Color3B(255, 255, 255)));
    layout->setBackGroundImageOpacity(static_cast<uint8_t>(d->getIntValue_json(options, P_Opacity, 255)));

    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* layout = static_cast<Layout*>(widget);

    beginSetBasicProperties(widget);
    // Starts from the layout's present value, so options without bgColorOpacity leave it as it is.
    // The colours, vector and layout type below have no such fallback: they are applied after the
    // loop even when no key set them.
    int opacity = layout->getBackGroundColorOpacity();
    Color3B background, start, end;
    Vec2 vector;
    kite::Rect capInsets;
    int layoutType = 0;

    // Each colour channel, vector part and inset arrives as an option of its own, so they are
    // collected in locals and applied after the loop, whatever order the keys come in. Settings
    // that arrive whole go to the layout at once.
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        if (key == P_AdaptScreen)
            _isAdaptScreen = valueToBool(value);
        else if (key == "clipAble")
            layout->setClippingEnabled(valueToBool(value));
        else if (key == "backGroundScale9Enable")
            layout->setBackGroundImageScale9Enabled(valueToBool(value));
        else if (key == "bgColorR")
            background.r = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgColorG")
            background.g = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgColorB")
            background.b = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgStartColorR")
            start.r = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgStartColorG")
            start.g = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgStartColorB")
            start.b = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgEndColorR")
            end.r = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgEndColorG")
            end.g = static_cast<uint8_t>(valueToInt(value));
        else if (key == "bgEndColorB")
            end.b = static_cast<uint8_t>(valueToInt(value));
        else if (key == "vectorX")
            vector.x = valueToFloat(value);
        else if (key == "vectorY")
            vector.y = valueToFloat(value);
        else if (key == "bgColorOpacity")
            opacity = valueToInt(value);
        else if (key == "colorType")
            layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(valueToInt(value)));
        else if (key == "backGroundImageData") {
            // The image is described by the child node, not by the value, and its type is needed
            // to resolve the path.
            const auto resourceType = getResourceTypeFromBinary(loader, child);
            layout->setBackGroundImage(getResourcePath(loader, child, resourceType), resourceType);
        } else if (key == "capInsetsX")
            capInsets.origin.x = valueToFloat(value);
        else if (key == "capInsetsY")
            capInsets.origin.y = valueToFloat(value);
        else if (key == "capInsetsWidth")
            capInsets.size.width = valueToFloat(value);
        else if (key == "capInsetsHeight")
            capInsets.size.height = valueToFloat(value);
        else if (key == "layoutType")
            layoutType = valueToInt(value);
    });

    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(background);
    layout->setBackGroundColorVector(vector);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));
    layout->setBackGroundImageColor(_color);
    layout->setBackGroundImageOpacity(_opacity);
    // Asked after the loop, because backGroundScale9Enable may come later than the insets. Without
    // nine-slice the collected insets are dropped.
    if (layout->isBackGroundImageScale9Enabled())
        layout->setBackGroundImageCapInsets(capInsets);
    layout->setLayoutType(static_cast<Layout::Type>(layoutType));
    endSetBasicProperties(widget);
}

// Attributes and children with other names are ignored, and a field that nothing sets keeps its
// default from XmlFields. A null element skips both loops.
LayoutReader::XmlFields LayoutReader::readXmlFields(const tinyxml2::XMLElement* objectData,
                                                    flatbuffers::FlatBufferBuilder* builder)
{
    XmlFields fields;
    // The base reader returns its offset typed as a plain table, so the raw position is wrapped
    // again under the real type.
    fields.widgetOptions = flatbuffers::Offset<kite::nodetree::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    XmlResource image;

    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        if (name == "ClipAble")
            fields.clippingEnabled = xmlBool(value);
        else if (name == "ComboBoxIndex")
            fields.colorType = xmlInt(value);
        else if (name == "BackColorAlpha")
            fields.colorOpacity = xmlInt(value);
        else if (name == "Scale9Enable")
            fields.scale9Enabled = xmlBool(value);
        else if (name == "Scale9OriginX")
            fields.capX = xmlFloat(value);
        else if (name == "Scale9OriginY")
            fields.capY = xmlFloat(value);
        else if (name == "Scale9Width")
            fields.capWidth = xmlFloat(value);
        else if (name == "Scale9Height")
            fields.capHeight = xmlFloat(value);
    }

    // Has to run after the attribute loop: a Size child counts only if Scale9Enable has already
    // been read as true.
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // A missing channel becomes 0. Row 0 of colors holds the single colour, rows 1 and 2 the
        // gradient's start and end.
        const auto rgb = [child](int* color) {
            color[0] = xmlInt(child->Attribute("R"));
            color[1] = xmlInt(child->Attribute("G"));
            color[2] = xmlInt(child->Attribute("B"));
        };
        if (name == "Size" && fields.scale9Enabled) {
            fields.scale9Width = xmlFloat(child->Attribute("X"));
            fields.scale9Height = xmlFloat(child->Attribute("Y"));
        } else if (name == "SingleColor") {
            rgb(fields.colors[0]);
        } else if (name == "FirstColor") {
            rgb(fields.colors[1]);
        } else if (name == "EndColor") {
            rgb(fields.colors[2]);
        } else if (name == "ColorVector") {
            // Once this child is present, a missing ScaleY gives 0, not the -0.5 that holds
            // without the child.
            fields.vectorX = xmlFloat(child->Attribute("ScaleX"));
            fields.vectorY = xmlFloat(child->Attribute("ScaleY"));
        } else if (name == "FileData") {
            const char* type = child->Attribute("Type");
            image = readXmlResource(child, getResourceType(type ? type : ""), builder);
        }
    }

    // Written even when there is no FileData child, so the presence of this table doesn't prove
    // there is an image; applyBackground tests the path too. It is finished here because
    // FlatBuffers can't build one table while another is open.
    fields.backGroundImage = kite::nodetree::CreateResourceData(*builder, builder->CreateString(image.path),
                                                                builder->CreateString(image.plist), image.type);
    return fields;
}

flatbuffers::Offset<flatbuffers::Table>
LayoutReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    const XmlFields f = readXmlFields(objectData, builder);
    // Alpha is fixed at 255. Channels are cut to eight bits, so 300 becomes 44.
    const auto color = [&](int i) {
        return nt::Color(255, static_cast<uint8_t>(f.colors[i][0]), static_cast<uint8_t>(f.colors[i][1]),
                         static_cast<uint8_t>(f.colors[i][2]));
    };
    const nt::Color background = color(0), start = color(1), end = color(2);
    const nt::ColorVector vector(f.vectorX, f.vectorY);
    const nt::CapInsets insets(f.capX, f.capY, f.capWidth, f.capHeight);
    const nt::FlatSize scale9Size(f.scale9Width, f.scale9Height);
    // The structs are passed by address and copied into the buffer during the call, so locals are
    // enough.
    const auto options = nt::CreateLayoutOptions(
        *builder, f.widgetOptions, f.backGroundImage, f.clippingEnabled, &background, &start, &end, f.colorType,
        static_cast<uint8_t>(f.colorOpacity), &vector, &insets, &scale9Size, f.scale9Enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LayoutReader::applyBackground(Layout* layout, const flatbuffers::Table* table)
{
    // Every container table starts with the panel's fields under the same ids.
    const auto* options = reinterpret_cast<const kite::nodetree::LayoutOptions*>(table);
    layout->setClippingEnabled(options->clippingEnabled());
    layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enabled());

    // FlatBuffers gives null for an absent struct; the layout then keeps the vector it has.
    if (const auto* vector = options->backGroundColorVector())
        layout->setBackGroundColorVector(Vec2(vector->vectorX(), vector->vectorY()));
    layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(options->backGroundColorType()));
    // The setter takes both ends at once, so a missing end is filled in with the one the layout
    // already has.
    const auto* start = options->backGroundStartColor();
    const auto* end = options->backGroundEndColor();
    layout->setBackGroundColor(start ? colorOf(start) : layout->getBackGroundStartColor(),
                               end ? colorOf(end) : layout->getBackGroundEndColor());
    if (const auto* color = options->backGroundColor())
        layout->setBackGroundColor(colorOf(color));
    layout->setBackGroundColorOpacity(options->backGroundColorOpacity());

    const auto* image = options->backGroundImageData();
    const std::string path = image && image->path() ? image->path()->str() : "";
    if (!path.empty()) {
        const std::string plist = image->plistFile() ? image->plistFile()->str() : "";
        const int type = image->resourceType();
        std::string missing;
        // A missing texture doesn't stop the load: the panel gets a text label as a child instead.
        // If missing comes back as "bg.png", the label reads "bg.png missed".
        if (!missingTexture(path, plist, type, &missing)) {
            layout->setBackGroundImage(path, static_cast<Widget::TextureResType>(type));
        } else {
            auto* label = kite::Label::create();
            label->setString(missing + " missed");
            layout->addChild(label);
        }
    }

    if (const auto* common = options->widgetOptions()) {
        if (const auto* color = common->color())
            layout->setColor(colorOf(color));
        layout->setOpacity(common->alpha());
    }
}

void LayoutReader::applyCommonAndSize(Layout* layout, const flatbuffers::Table* table)
{
    const auto* options = reinterpret_cast<const kite::nodetree::LayoutOptions*>(table);
    const auto* common = options->widgetOptions();
    // The common properties go on first, so that a size set below has the last word.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(layout, reinterpret_cast<const flatbuffers::Table*>(common));

    // The nine-slice size wins. With a scale9Size of 200 by 80 and a common size of 100 by 50, the
    // panel is set to 200 by 80 when nine-slice is on, whatever isIgnoreContentAdaptWithSize says.
    // When it is off, the panel is set to 100 by 50, and only if that call returns false.
    if (options->backGroundScale9Enabled()) {
        if (const auto* insets = options->capInsets())
            layout->setBackGroundImageCapInsets(
                kite::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const auto* size = options->scale9Size())
            layout->setContentSize(Size(size->width(), size->height()));
    } else if (!layout->isIgnoreContentAdaptWithSize() && common && common->size()) {
        layout->setContentSize(Size(common->size()->width(), common->size()->height()));
    }
}

void LayoutReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options)
{
    // dynamic_cast gives null both for a null node and for one of another class, so either is left
    // untouched.
    auto* layout = dynamic_cast<Layout*>(node);
    if (!layout || !options)
        return;
    // The first call sets the nine-slice switch and the second the insets and size, so keep this
    // order.
    applyBackground(layout, options);
    applyCommonAndSize(layout, options);
}

kite::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Layout* layout = Layout::create();
    // Null options change nothing, and the panel is returned as created.
    setPropsWithFlatBuffers(layout, options);
    return layout;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(LayoutReader, kite::nodetree::LayoutOptions)
