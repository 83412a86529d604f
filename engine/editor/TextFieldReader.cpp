/*
 * Fills a TextField from saved editor data, which may be a JSON dictionary, a binary node tree or
 * a FlatBuffers table. The FlatBuffers route has two halves: one packs the editor's XML element
 * into a table, the other applies such a table to a node. The JSON route passes a fallback for
 * most values, while the binary route touches just the settings whose keys it meets. Settings
 * shared with other widgets are left to WidgetReader, so the code here deals with the text field's
 * own ones.
 */
#include "editor/TextFieldReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "ui/TextField.h"

using kite::Size;
using kite::ui::TextField;
using kite::ui::Widget;

namespace studio {

void TextFieldReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The cast is unchecked, so the caller must pass a widget that really is a TextField.
    auto* field = static_cast<TextField*>(widget);
    auto* d = DictionaryHelper::getInstance();

    // Set only when the key is there, so a layout without it leaves the field's present
    // placeholder alone.
    if (d->checkObjectExist_json(options, "placeHolder"))
        field->setPlaceHolder(d->getStringValue_json(options, "placeHolder", "input words here"));
    field->setString(d->getStringValue_json(options, "text", "Text Tield"));
    field->setFontSize(d->getIntValue_json(options, "fontSize", 20));
    field->setFontName(fontInLayoutFolder(d->getStringValue_json(options, "fontName", "")));
    // Both sides must be given; a lone width or height is ignored instead of being paired with
    // zero.
    if (d->checkObjectExist_json(options, "touchSizeWidth") && d->checkObjectExist_json(options, "touchSizeHeight")) {
        field->setTouchSize(
            Size(d->getFloatValue_json(options, "touchSizeWidth"), d->getFloatValue_json(options, "touchSizeHeight")));
    }
    const bool maxLength = d->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    // The limit is read only while the switch is on, so a stored maxLength of 5 with
    // maxLengthEnable false leaves the field's limit untouched. The password character below
    // follows the same rule.
    if (maxLength)
        field->setMaxLength(d->getIntValue_json(options, "maxLength", 10));
    const bool password = d->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password)
        field->setPasswordStyleText(d->getStringValue_json(options, "passwordStyleText", "*"));
    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    auto* field = static_cast<TextField*>(widget);
    beginSetBasicProperties(widget);
    // Keys are applied one at a time as the loader yields them, so no branch may rely on another
    // having run. Width and height arrive separately, hence each replaces its own side of the
    // touch size and copies the other: from 0 x 0, a width of 200 gives 200 x 0, then a height of
    // 50 gives 200 x 50. Unlike in the JSON route, maxLength and passwordStyleText are applied
    // whatever their switches say.
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode*, const auto& key, const auto& value) {
        if (key == "placeHolder")
            field->setPlaceHolder(value);
        else if (key == "text")
            field->setString(value);
        else if (key == "fontSize")
            field->setFontSize(valueToInt(value));
        else if (key == "fontName")
            field->setFontName(value);
        else if (key == "touchSizeWidth")
            field->setTouchSize(Size(valueToFloat(value), field->getTouchSize().height));
        else if (key == "touchSizeHeight")
            field->setTouchSize(Size(field->getTouchSize().width, valueToFloat(value)));
        else if (key == "maxLengthEnable")
            field->setMaxLengthEnabled(valueToBool(value));
        else if (key == "maxLength")
            field->setMaxLength(valueToInt(value));
        else if (key == "passwordEnable")
            field->setPasswordEnabled(valueToBool(value));
        else if (key == "passwordStyleText")
            field->setPasswordStyleText(value.c_str());
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextFieldReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                              flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // The shared options are built first because FlatBuffers forbids starting one table inside
    // another. Only the offset's number is carried over into the typed offset; no data is copied.
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    // These values are written when the XML leaves the attribute out, and also for a null
    // objectData, as both loops below then do nothing.
    std::string placeHolder = "Text Field", text, fontName, passwordStyle = "*", path, plist;
    int fontSize = 20, maxLength = 10;
    bool maxLengthEnabled = false, password = false, customSize = false;

    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        // Only the exact spelling "True" switches a flag on; "true" or "1" counts as off.
        const bool flag = std::strcmp(value, "True") == 0;
        if (name == "PlaceHolderText")
            placeHolder = value;
        else if (name == "LabelText")
            text = value;
        else if (name == "FontSize")
            fontSize = std::atoi(value);
        else if (name == "FontName")
            fontName = value;
        else if (name == "MaxLengthEnable")
            maxLengthEnabled = flag;
        else if (name == "MaxLengthText")
            maxLength = std::atoi(value);
        else if (name == "PasswordEnable")
            password = flag;
        else if (name == "PasswordStyleText")
            passwordStyle = value;
        else if (name == "IsCustomSize")
            customSize = flag;
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // Other children are passed over. If several FontResource elements occur, the last one
        // wins, and an attribute it lacks clears the earlier value to empty.
        if (std::strcmp(child->Name(), "FontResource") != 0)
            continue;
        const char* pathText = child->Attribute("Path");
        const char* plistText = child->Attribute("Plist");
        path = pathText ? pathText : "";
        plist = plistText ? plistText : "";
    }

    // Strings and the font table must be finished before CreateTextFieldOptions opens its own
    // table, which can then refer to them by offset.
    const auto pathString = builder->CreateString(path);
    const auto plistString = builder->CreateString(plist);
    const auto font = nt::CreateResourceData(*builder, pathString, plistString, 0);
    const auto fontNameString = builder->CreateString(fontName);
    const auto textString = builder->CreateString(text);
    const auto placeHolderString = builder->CreateString(placeHolder);
    const auto passwordString = builder->CreateString(passwordStyle);
    const auto options =
        nt::CreateTextFieldOptions(*builder, common, font, fontNameString, fontSize, textString, placeHolderString,
                                   password, passwordString, maxLengthEnabled, maxLength, 0, 0, customSize);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    // A null node, a node of another type or a null table ends the call with nothing changed.
    auto* field = dynamic_cast<TextField*>(node);
    if (!field || !table)
        return;
    // The table must have been built as TextFieldOptions, since its fields are looked up by that
    // layout.
    const auto* options = reinterpret_cast<const kite::nodetree::TextFieldOptions*>(table);
    // An absent FlatBuffers string is a null pointer, which becomes an empty string here.
    const auto string = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };

    field->setPlaceHolder(string(options->placeHolder()));
    field->setString(string(options->text()));
    field->setFontSize(options->fontSize());
    field->setFontName(string(options->fontName()));
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    if (options->maxLengthEnabled())
        field->setMaxLength(options->maxLength());
    field->setPasswordEnabled(options->passwordEnabled());
    if (options->passwordEnabled())
        field->setPasswordStyleText(string(options->passwordStyleText()).c_str());

    // The font file is handled after fontName so that it replaces the name when both are given and
    // the file exists.
    const std::string path = options->fontResource() ? string(options->fontResource()->path()) : "";
    if (!path.empty()) {
        if (kite::FileUtils::getInstance()->isFileExist(path)) {
            field->setFontName(path);
        } else {
            // The field keeps the font name set above, and a child label such as "fonts/a.ttf
            // missed" shows on screen which file was not found.
            auto* missing = kite::Label::create();
            missing->setString(path + " missed");
            field->addChild(missing);
        }
    }

    const auto* common = options->widgetOptions();
    // Called on the shared WidgetReader because the method is virtual: a plain call on this object
    // would come straight back to this override.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field, reinterpret_cast<const flatbuffers::Table*>(common));
    // A field always takes the editor's size.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    if (auto* renderer = dynamic_cast<kite::Label*>(field->getVirtualRenderer()))
        renderer->setLineBreakWithoutSpace(true);
    // The size is set last, once adapting to the content is off. Without stored common options or
    // a stored size the field keeps the size it has.
    if (common && common->size())
        field->setContentSize(Size(common->size()->width(), common->size()->height()));
}

kite::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    TextField* field = TextField::create();
    // Null options leave a field with its creation defaults. If create returned null, the
    // dynamic_cast in the call yields null too, and null is returned.
    setPropsWithFlatBuffers(field, options);
    return field;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(TextFieldReader, kite::nodetree::TextFieldOptions)
