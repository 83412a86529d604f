/*
 * Fills sliders from JSON, binary or FlatBuffers options, and turns editor XML into the
 * FlatBuffers form. The first three routes share one table that pairs image keys with the slider's
 * load functions, so an image is handled the same way whatever the source. Common widget
 * properties are left to the base widget reader, while this code adds the images, percent,
 * nine-patch length and display state. The XML route writes what setPropsWithFlatBuffers later
 * reads, so their fields and defaults have to stay in step.
 */
#include "editor/SliderReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "ui/Slider.h"

using kite::Size;
using kite::ui::Slider;
using kite::ui::Widget;

namespace studio {

namespace {

using Loader = void (Slider::*)(const std::string&, Widget::TextureResType);

// The five images by their JSON and binary key, in the order of the options table's fields.
struct Image
{
    const char* key;
    Loader load;
};
// The order matters beyond lookup: the JSON route loads entry 0 as the bar before the rest, and
// setPropsWithFlatBuffers pairs entries with its resources array by index. Moving a row means
// changing both.
const Image kImages[] = {
    {"barFileNameData", &Slider::loadBarTexture},
    {"ballNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", &Slider::loadProgressBarTexture},
};

} // namespace

// The cast is unchecked, so the widget passed in must really be a Slider. Base properties go
// first, and the colour properties come last, after the images are in place.
void SliderReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = static_cast<Slider*>(widget);
    auto* d = DictionaryHelper::getInstance();

    const bool scale9 = d->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(d->getIntValue_json(options, "percent"));
    // A missing length counts as 290, which matters just for a scale9 slider, since the value is
    // otherwise unused.
    const float length = d->getFloatValue_json(options, "length", 290.0f);
    const auto load = [&](const Image& image) {
        const rapidjson::Value& data = d->getSubDictionary_json(options, image.key);
        const auto type = static_cast<Widget::TextureResType>(d->getIntValue_json(data, P_ResourceType));
        (slider->*image.load)(getResourcePath(data, P_Path, type), type);
    };
    // The bar is loaded before the size is set because the height is read back from the slider:
    // with a length of 200 and a current height of 14 the slider becomes 200 by 14.
    load(kImages[0]);
    if (scale9)
        slider->setContentSize(Size(length, slider->getContentSize().height));
    for (size_t i = 1; i < 5; ++i)
        load(kImages[i]);
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    auto* slider = static_cast<Slider*>(widget);
    // Starts from the slider's present percent, so options that do not mention percent leave it
    // unchanged.
    int percent = slider->getPercent();
    float length = 0.0f;

    beginSetBasicProperties(widget);
    // Options may arrive in any order, so percent and length are just collected here and applied
    // after the loop, once the scale9 flag and the images are known.
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        if (key == "scale9Enable") {
            slider->setScale9Enabled(valueToBool(value));
        } else if (key == "percent") {
            percent = valueToInt(value);
        } else if (key == "length") {
            length = valueToFloat(value);
        } else {
            // A key that matches no image falls through the loop and is ignored.
            for (const Image& image : kImages) {
                if (key == image.key) {
                    const auto type = getResourceTypeFromBinary(loader, child);
                    (slider->*image.load)(getResourcePath(loader, child, type), type);
                    break;
                }
            }
        }
    });
    if (slider->isScale9Enabled())
        slider->setContentSize(Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
SliderReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    // These starting values stand when the attributes are missing or objectData is null: percent 0
    // and displayed.
    int percent = 0;
    bool display = true;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "PercentInfo")
            percent = std::atoi(a->Value());
        else if (name == "DisplayState")
            display = std::strcmp(a->Value(), "True") == 0;
    }
    // Element names in the order of the options table's image fields.
    static const char* const kElements[] = {"BackGroundData", "BallNormalData", "BallPressedData", "BallDisabledData",
                                            "ProgressBarData"};
    // Indexed like kElements. An element that is absent keeps its default-constructed resource,
    // and a repeated one overwrites the earlier.
    XmlResource images[5];
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        for (size_t i = 0; i < 5; ++i) {
            if (std::strcmp(child->Name(), kElements[i]) == 0) {
                const char* type = child->Attribute("Type");
                images[i] = readXmlResource(child, getResourceType(type ? type : ""), builder);
                break;
            }
        }
    }
    // Strings and resource tables are created before SliderOptionsBuilder opens its table, because
    // FlatBuffers does not allow either to be created while another table is being built.
    flatbuffers::Offset<nt::ResourceData> tables[5];
    for (size_t i = 0; i < 5; ++i) {
        const auto path = builder->CreateString(images[i].path);
        const auto plist = builder->CreateString(images[i].plist);
        tables[i] = nt::CreateResourceData(*builder, path, plist, images[i].type);
    }
    nt::SliderOptionsBuilder options(*builder);
    options.add_widgetOptions(common);
    options.add_barFileNameData(tables[0]);
    options.add_ballNormalData(tables[1]);
    options.add_ballPressedData(tables[2]);
    options.add_ballDisabledData(tables[3]);
    options.add_progressBarData(tables[4]);
    // Stored even when 0: the table's own default is 50.
    builder->ForceDefaults(true);
    options.add_percent(percent);
    // Switched back at once, since the builder belongs to the caller and would otherwise go on
    // storing default values in later tables.
    builder->ForceDefaults(false);
    options.add_displayState(display);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void SliderReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // A node of another class, or a null table, is left untouched.
    auto* slider = dynamic_cast<Slider*>(node);
    if (!slider || !table)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::SliderOptions*>(table);
    slider->setPercent(options->percent());
    const kite::nodetree::ResourceData* resources[] = {options->barFileNameData(), options->ballNormalData(),
                                                       options->ballPressedData(), options->ballDisabledData(),
                                                       options->progressBarData()};
    for (size_t i = 0; i < 5; ++i) {
        const Loader load = kImages[i].load;
        setTextureWithFlatBuffers(
            slider, resources[i], true,
            [slider, load](const std::string& path, Widget::TextureResType type) { (slider->*load)(path, type); });
    }
    // One stored flag drives both the look and the input: a false display state dims the slider
    // and disables it.
    slider->setBright(options->displayState());
    slider->setEnabled(options->displayState());
    // Common properties come after the images, so the values they set stand over anything that
    // loading a texture changed.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

kite::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Slider* slider = Slider::create();
    setPropsWithFlatBuffers(slider, options);
    return slider;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(SliderReader, kite::nodetree::SliderOptions)
