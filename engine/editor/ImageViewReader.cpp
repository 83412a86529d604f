/*
 * Fills an image view from a JSON layout, a binary layout or a FlatBuffers table, and writes that
 * table from the editor's XML. The common widget properties are left to WidgetReader, while the
 * code here adds the texture, the scale-nine switch, the size and the cap insets.
 * createOptionsWithFlatBuffers() produces the ImageViewOptions table that
 * setPropsWithFlatBuffers() later reads, so the two must agree on what its fields mean.
 * createNodeWithFlatBuffers() makes a new image view and applies such a table to it.
 */
#include "editor/ImageViewReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/WidgetOptions_generated.h"
#include "ui/ImageView.h"

using kite::Rect;
using kite::Size;
using kite::ui::ImageView;
using kite::ui::Widget;

namespace studio {

// The widget must really be an ImageView, since the cast below is unchecked.
void ImageViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* image = static_cast<ImageView*>(widget);
    auto* d = DictionaryHelper::getInstance();

    const rapidjson::Value& data = d->getSubDictionary_json(options, "fileNameData");
    const auto type = static_cast<Widget::TextureResType>(d->getIntValue_json(data, P_ResourceType));
    const char* path = d->getStringValue_json(data, P_Path);
    // A missing or empty path loads nothing and leaves the image's texture as it was.
    if (path && path[0] != '\0')
        image->loadTexture(getResourcePath(data, P_Path, type), type);

    const bool scale9 = d->getBooleanValue_json(options, "scale9Enable");
    image->setScale9Enabled(scale9);
    // The scale-nine size and cap insets are read only with the switch on. The fallbacks are a
    // size of 80 by 80 and an inset extent of 1 by 1.
    if (scale9) {
        image->setContentSize(Size(d->getFloatValue_json(options, "scale9Width", 80.0f),
                                   d->getFloatValue_json(options, "scale9Height", 80.0f)));
        image->setCapInsets(Rect(d->getFloatValue_json(options, "capInsetsX"),
                                 d->getFloatValue_json(options, "capInsetsY"),
                                 d->getFloatValue_json(options, "capInsetsWidth", 1.0f),
                                 d->getFloatValue_json(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* image = static_cast<ImageView*>(widget);
    // The four inset values arrive as separate options, so they are gathered here and applied as
    // one rectangle after the loop.
    Rect capInsets;

    // Paired with endSetBasicProperties() at the end of the method, so a return added between them
    // would leave the pair open.
    beginSetBasicProperties(widget);
    forEachOwnBinaryOption(widget, loader, options, [&](stExpBinNode* child, const auto& key, const auto& value) {
        if (key == "scale9Enable") {
            image->setScale9Enabled(valueToBool(value));
        } else if (key == "fileNameData") {
            const auto type = getResourceTypeFromBinary(loader, child);
            image->loadTexture(getResourcePath(loader, child, type), type);
        } else if (key == "scale9Width") {
            // Width and height come as separate options, so each keeps the other side of the
            // current size: at 100 by 50, a width of 200 asks for 200 by 50.
            image->setContentSize(Size(valueToFloat(value), image->getContentSize().height));
        } else if (key == "scale9Height") {
            image->setContentSize(Size(image->getContentSize().width, valueToFloat(value)));
        } else if (key == "capInsetsX") {
            capInsets.origin.x = valueToFloat(value);
        } else if (key == "capInsetsY") {
            capInsets.origin.y = valueToFloat(value);
        } else if (key == "capInsetsWidth") {
            capInsets.size.width = valueToFloat(value);
        } else if (key == "capInsetsHeight") {
            capInsets.size.height = valueToFloat(value);
        }
    });
    // Checked only after the loop, so the result does not depend on whether "scale9Enable" comes
    // before or after the insets in the layout.
    if (image->isScale9Enabled())
        image->setCapInsets(capInsets);
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
ImageViewReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                              flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    // The common options are finished before this table is begun, because FlatBuffers cannot build
    // one table inside another. The returned offset is untyped and is given its real type again
    // here.
    const auto common = flatbuffers::Offset<nt::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    bool scale9 = false;
    // The "Scale9Width" and "Scale9Height" attributes are the extent of the cap insets. The
    // widget's own scale-nine size comes from the "Size" child element.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, sizeWidth = 0, sizeHeight = 0;
    // Attributes are read before the child elements because the "Size" child counts only once
    // scale nine is known to be on.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        if (name == "Scale9Enable")
            scale9 = scale9 || std::strcmp(value, "True") == 0;
        else if (name == "Scale9OriginX")
            capX = static_cast<float>(std::atof(value));
        else if (name == "Scale9OriginY")
            capY = static_cast<float>(std::atof(value));
        else if (name == "Scale9Width")
            capWidth = static_cast<float>(std::atof(value));
        else if (name == "Scale9Height")
            capHeight = static_cast<float>(std::atof(value));
    }
    XmlResource file;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "Size" && scale9) {
            const char* x = child->Attribute("X");
            const char* y = child->Attribute("Y");
            // A missing coordinate becomes an empty text, which atof() turns into 0, as it must
            // not be given null.
            sizeWidth = static_cast<float>(std::atof(x ? x : ""));
            sizeHeight = static_cast<float>(std::atof(y ? y : ""));
        } else if (name == "FileData") {
            const char* type = child->Attribute("Type");
            file = readXmlResource(child, getResourceType(type ? type : ""), builder);
        }
    }
    // Both strings must exist before CreateResourceData() opens its table, since FlatBuffers does
    // not allow a string to be written while a table is under construction.
    const auto path = builder->CreateString(file.path);
    const auto plist = builder->CreateString(file.plist);
    const auto fileTable = nt::CreateResourceData(*builder, path, plist, file.type);
    // These are FlatBuffers structs, stored inline in the table, so passing pointers to locals is
    // enough. With scale nine off the size is written as 0 by 0, and the reading side uses the
    // common size instead.
    const nt::CapInsets capInsets(capX, capY, capWidth, capHeight);
    const nt::FlatSize scale9Size(sizeWidth, sizeHeight);
    const auto options = nt::CreateImageViewOptions(*builder, common, fileTable, &capInsets, &scale9Size, scale9);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    auto* image = dynamic_cast<ImageView*>(node);
    // A node that is not an image view, or a missing table, is left untouched.
    if (!image || !table)
        return;
    // The cast checks nothing: the table has to be the ImageViewOptions that
    // createOptionsWithFlatBuffers() writes.
    const auto* options = reinterpret_cast<const kite::nodetree::ImageViewOptions*>(table);
    setTextureWithFlatBuffers(
        image, options->fileNameData(), true,
        [image](const std::string& path, Widget::TextureResType type) { image->loadTexture(path, type); });
    const bool scale9 = options->scale9Enable();
    image->setScale9Enabled(scale9);
    const auto* common = options->widgetOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(image, reinterpret_cast<const flatbuffers::Table*>(common));

    // The size is set after the common properties, so it has the last word. A scale-nine image
    // takes it from its own struct and a plain one from the common options; a struct absent from
    // the table reads as null and is skipped.
    if (scale9) {
        image->setUnifySizeEnabled(false);
        image->ignoreContentAdaptWithSize(false);
        if (const auto* size = options->scale9Size())
            image->setContentSize(Size(size->width(), size->height()));
        if (const auto* insets = options->capInsets())
            image->setCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
    } else if (common && common->size()) {
        image->setContentSize(Size(common->size()->width(), common->size()->height()));
    }
}

// Null options still give an image view, one with its default properties, because
// setPropsWithFlatBuffers() returns early.
kite::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    ImageView* image = ImageView::create();
    setPropsWithFlatBuffers(image, options);
    return image;
}

} // namespace studio

// Names the same table type that the methods above write and cast to, so a change of type has to
// be made in all these places.
KITE_EDITOR_READER_DEFINE(ImageViewReader, kite::nodetree::ImageViewOptions)
