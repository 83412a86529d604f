/*
 * Applies the properties common to widgets from three sources, JSON dictionaries, binary nodes and
 * FlatBuffers tables, and also writes such a table from an XML element. The JSON and FlatBuffers
 * paths set values on the widget directly. The binary path meets its values one at a time, so it
 * gathers position, size, colour, opacity and anchor in members between a begin and an end call;
 * one reader can therefore serve one widget at a time. Image and font paths are completed with a
 * layout folder shared by the whole program, which has to be set before a layout is read.
 */
#include "editor/WidgetReader.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "2d/SpriteFrameCache.h"
#include "base/Utils.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/ObjectExtensionData.h"
#include "editor/WidgetOptions_generated.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "ui/LayoutComponent.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/RelativeLayoutParameter.h"

// A layout names its reader classes in text only; every program linking kite_editor asks for this
// symbol (engine/CMakeLists.txt), which keeps the registration below.
using kite::Color3B;
using kite::Node;
using kite::Size;
using kite::Vec2;
using kite::ui::Widget;

namespace studio {

namespace {

// A function-local static is built on first use, so code that runs during static initialisation
// can call this too.
std::string& layoutFolder()
{
    static std::string folder;
    return folder;
}

DictionaryHelper* dict()
{
    return DictionaryHelper::getInstance();
}

// Turns a null name into an empty one, because building a std::string from a null pointer is
// undefined.
const char* nameOf(stExpBinNode* node, BinaryLoader* loader)
{
    const char* name = node->GetName(loader);
    return name ? name : "";
}

const char* valueOf(stExpBinNode* node, BinaryLoader* loader)
{
    const char* value = node->GetValue(loader);
    return value ? value : "";
}

// The match is exact: "true" and "1" both count as false. The binary form differs, as valueToBool
// takes "1" for true.
bool xmlBool(const char* text)
{
    return text && std::strcmp(text, "True") == 0;
}

// A missing attribute counts as 0, and atoi stops at the first character that is no digit, so
// "12px" gives 12 and "abc" gives 0.
int xmlInt(const char* text)
{
    return text ? std::atoi(text) : 0;
}

float xmlFloat(const char* text)
{
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

// FlatBuffers returns a null pointer for a string field that was not stored; callers get an empty
// string instead.
std::string flatString(const flatbuffers::String* text)
{
    return text ? text->str() : std::string();
}

// Being tied to both edges is expressed as CENTER, and a text that matches none of the three names
// gives NONE.
kite::ui::LayoutComponent::HorizontalEdge horizontalEdgeOf(const std::string& text)
{
    using Edge = kite::ui::LayoutComponent::HorizontalEdge;
    if (text == P_Layout_LeftEdge)
        return Edge::LEFT;
    if (text == P_Layout_RightEdge)
        return Edge::RIGHT;
    if (text == P_Layout_BothEdge)
        return Edge::CENTER;
    return Edge::NONE;
}

// Same mapping for the vertical axis, where "both" again becomes CENTER.
kite::ui::LayoutComponent::VerticalEdge verticalEdgeOf(const std::string& text)
{
    using Edge = kite::ui::LayoutComponent::VerticalEdge;
    if (text == P_Layout_BottomEdge)
        return Edge::BOTTOM;
    if (text == P_Layout_TopEdge)
        return Edge::TOP;
    if (text == P_Layout_BothEdge)
        return Edge::CENTER;
    return Edge::NONE;
}

} // namespace

// The converters are members that can be replaced. valueToBool captures this and calls valueToInt
// at the time of use, so replacing valueToInt changes the booleans too, and a copied reader would
// still refer to the original.
WidgetReader::WidgetReader() : _color(255, 255, 255)
{
    valueToInt = [](const std::string& text) { return std::atoi(text.c_str()); };
    // Just the number 1 is true: "1" gives true, while "2" and "True" (which converts to 0) give
    // false.
    valueToBool = [this](const std::string& text) { return valueToInt(text) == 1; };
    valueToFloat = [](const std::string& text) { return static_cast<float>(kite::utils::atof(text.c_str())); };
}

int WidgetReader::getResourceType(const std::string& key) const
{
    return FlatBuffersSerialize::getInstance()->getResourceType(key);
}

// Converting a NaN or an out-of-range float to int is undefined in C++, so those cases are settled
// before the cast. 3.9 gives 3, -3.9 gives -3, and 3e9 gives 2147483647.
int WidgetReader::truncateToInt(float value)
{
    // NaN is the one value that is not equal to itself.
    if (!(value == value))
        return 0;
    // Floats of this size lie 128 apart, and 2147483520 is the largest one below 2^31. It is
    // mapped to the maximum as well, though it would still fit.
    if (value >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The folder is put in front of names as it stands, so it must end with a separator: "ui/" and
// "a.png" give "ui/a.png", but "ui" would give "uia.png".
void WidgetReader::setLayoutFolder(const std::string& folder)
{
    layoutFolder() = folder;
}

// The reference is to the shared string itself, so a caller that holds on to it sees the next
// folder after another setLayoutFolder call.
const std::string& WidgetReader::getLayoutFolder()
{
    return layoutFolder();
}

// Prefers a font file next to the layout and otherwise returns the name as written. With the
// folder "ui/", "a.ttf" becomes "ui/a.ttf" if that file exists and stays "a.ttf" if not.
std::string WidgetReader::fontInLayoutFolder(const std::string& name)
{
    // No name is no font file, not the layout's folder.
    if (name.empty())
        return name;
    const std::string candidate = getLayoutFolder() + name;
    return kite::FileUtils::getInstance()->isFileExist(candidate) ? candidate : name;
}

// The pointer must not be null. The stored colour is constructed as alpha, red, green, blue, while
// Color4B takes alpha last, so the channels are passed by name.
kite::Color4B WidgetReader::color4Of(const kite::nodetree::Color* color)
{
    return kite::Color4B(color->r(), color->g(), color->b(), color->a());
}

// Sets each value straight on the widget, without the members the binary path uses. Colour, anchor
// and flips are not read here; a reader that wants them calls setColorPropsFromJsonDictionary as
// well.
void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* d = dict();
    // Checked for presence first, so a file without the key leaves the widget's own setting alone.
    // The visibility below is treated the same way.
    if (d->checkObjectExist_json(options, P_IgnoreSize))
        widget->ignoreContentAdaptWithSize(d->getBooleanValue_json(options, P_IgnoreSize));

    // The number in the file is cast without a check, so the values of these enums are part of the
    // file format and must not be renumbered.
    widget->setSizeType(static_cast<Widget::SizeType>(d->getIntValue_json(options, P_SizeType)));
    widget->setPositionType(static_cast<Widget::PositionType>(d->getIntValue_json(options, P_PositionType)));
    widget->setSizePercent(
        Vec2(d->getFloatValue_json(options, P_SizePercentX), d->getFloatValue_json(options, P_SizePercentY)));
    widget->setPositionPercent(
        Vec2(d->getFloatValue_json(options, P_PositionPercentX), d->getFloatValue_json(options, P_PositionPercentY)));

    // A widget that adapts to the screen takes the window size, and its stored width and height
    // are not read.
    if (d->getBooleanValue_json(options, P_AdaptScreen))
        widget->setContentSize(kite::Director::getInstance()->getWinSize());
    else
        widget->setContentSize(Size(d->getFloatValue_json(options, P_Width), d->getFloatValue_json(options, P_Height)));

    widget->setTag(d->getIntValue_json(options, P_Tag));
    widget->setActionTag(d->getIntValue_json(options, P_ActionTag));
    widget->setTouchEnabled(d->getBooleanValue_json(options, P_TouchAble));
    widget->setName(d->getStringValue_json(options, P_Name, "default"));

    widget->setPosition(Vec2(d->getFloatValue_json(options, P_X), d->getFloatValue_json(options, P_Y)));
    widget->setScaleX(d->getFloatValue_json(options, P_ScaleX, 1.0f));
    widget->setScaleY(d->getFloatValue_json(options, P_ScaleY, 1.0f));
    widget->setRotation(d->getFloatValue_json(options, P_Rotation));
    if (d->checkObjectExist_json(options, P_Visbile))
        widget->setVisible(d->getBooleanValue_json(options, P_Visbile));
    widget->setLocalZOrder(d->getIntValue_json(options, P_ZOrder));

    // Leaves the method early, so a property added after this point would be skipped for widgets
    // without a layout parameter.
    if (!d->checkObjectExist_json(options, P_LayoutParameter))
        return;
    const rapidjson::Value& layout = d->getSubDictionary_json(options, P_LayoutParameter);
    kite::ui::LayoutParameter* parameter = nullptr;
    // 2 is a relative and 1 a linear parameter. Any other number returns before the margin is
    // read, and the widget keeps the parameter it had.
    switch (d->getIntValue_json(layout, P_Type)) {
    case 2: {
        auto* relative = kite::ui::RelativeLayoutParameter::create();
        relative->setRelativeName(d->getStringValue_json(layout, P_RelativeName, ""));
        relative->setRelativeToWidgetName(d->getStringValue_json(layout, P_RelativeToName, ""));
        relative->setAlign(
            static_cast<kite::ui::RelativeLayoutParameter::RelativeAlign>(d->getIntValue_json(layout, P_Align)));
        parameter = relative;
        break;
    }
    case 1: {
        auto* linear = kite::ui::LinearLayoutParameter::create();
        linear->setGravity(
            static_cast<kite::ui::LinearLayoutParameter::LinearGravity>(d->getIntValue_json(layout, P_Gravity)));
        parameter = linear;
        break;
    }
    default:
        return;
    }
    // Both kinds have a margin, so it is set once through the base pointer. The order is left,
    // top, right, bottom.
    parameter->setMargin(
        kite::ui::Margin(d->getFloatValue_json(layout, P_MarginLeft), d->getFloatValue_json(layout, P_MarginTop),
                         d->getFloatValue_json(layout, P_MarginRight), d->getFloatValue_json(layout, P_MarginDown)));
    widget->setLayoutParameter(parameter);
}

void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* d = dict();
    // Without the key the opacity stays as it is. The mask keeps the low byte, so 300 becomes 44
    // and -1 becomes 255.
    if (d->checkObjectExist_json(options, P_Opacity))
        widget->setOpacity(static_cast<uint8_t>(d->getIntValue_json(options, P_Opacity) & 0xff));
    // A missing channel counts as 255, and the colour is set in any case: a file with only red at
    // 100 gives (100, 255, 255), and one with no colour keys gives white.
    const auto channel = [&](const char* key) {
        return static_cast<uint8_t>(d->checkObjectExist_json(options, key) ? d->getIntValue_json(options, key) : 255);
    };
    widget->setColor(Color3B(channel(P_ColorR), channel(P_ColorG), channel(P_ColorB)));
    setAnchorPointForWidget(widget, options);
    widget->setFlippedX(d->getBooleanValue_json(options, P_FlipX));
    widget->setFlippedY(d->getBooleanValue_json(options, P_FlipY));
}

// An axis missing from the file keeps the widget's current value. With the anchor at (0.5, 0.5)
// and only an X of 0 in the file, the result is (0, 0.5).
void WidgetReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options)
{
    auto* d = dict();
    const bool hasX = d->checkObjectExist_json(options, P_AnchorPointX);
    const bool hasY = d->checkObjectExist_json(options, P_AnchorPointY);
    if (!hasX && !hasY)
        return;
    const Vec2 current = widget->getAnchorPoint();
    widget->setAnchorPoint(Vec2(hasX ? d->getFloatValue_json(options, P_AnchorPointX) : current.x,
                                hasY ? d->getFloatValue_json(options, P_AnchorPointY) : current.y));
}

std::string WidgetReader::getResourcePath(const rapidjson::Value& resource, const std::string& key,
                                          Widget::TextureResType type)
{
    const char* value = dict()->getStringValue_json(resource, key.c_str());
    const std::string path = value ? value : "";
    // No name is no image, not the layout's folder.
    if (path.empty())
        return std::string();
    // A LOCAL image is a file below the layout folder, whereas a PLIST name is looked up among the
    // loaded frames and must stay exactly as written. Other types give an empty path.
    switch (type) {
    case Widget::TextureResType::LOCAL:
        return layoutFolder() + path;
    case Widget::TextureResType::PLIST:
        return path;
    default:
        return std::string();
    }
}

std::string WidgetReader::getResourcePath(BinaryLoader* loader, stExpBinNode* resource, Widget::TextureResType type)
{
    // The editor writes the path as the resource node's first child; without one there is none.
    if (!resource || resource->GetChildNum() < 1)
        return std::string();
    stExpBinNode* children = resource->GetChildArray(loader);
    if (!children)
        return std::string();
    const std::string path = valueOf(&children[0], loader);
    // Texts of one or two characters count as no path here, whereas the JSON version refuses only
    // an empty one.
    if (path.size() < 3)
        return std::string();
    switch (type) {
    case Widget::TextureResType::LOCAL:
        return layoutFolder() + path;
    case Widget::TextureResType::PLIST:
        return path;
    default:
        return std::string();
    }
}

// The type is the text of the third child. A null resource, or one with fewer than three children,
// counts as type 0.
Widget::TextureResType WidgetReader::getResourceTypeFromBinary(BinaryLoader* loader, stExpBinNode* resource)
{
    int type = 0;
    stExpBinNode* parts = resource ? resource->GetChildArray(loader) : nullptr;
    // The count is checked before parts[2] is touched, since the array has no third element
    // otherwise.
    if (parts && resource->GetChildNum() >= 3) {
        const char* typeText = parts[2].GetValue(loader);
        type = valueToInt(typeText ? typeText : "");
    }
    return static_cast<Widget::TextureResType>(type);
}

// Opens a binary pass by loading the members with starting values, so an option missing from the
// file falls back to the widget's own value. It must be called before any option is visited, and
// endSetBasicProperties must follow for the same widget.
void WidgetReader::beginSetBasicProperties(Widget* widget)
{
    _position = widget->getPosition();
    // Colour is the exception: it starts from white and not from the widget, so a pass without
    // colour keys ends white.
    _color = Color3B(255, 255, 255);
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
    // A widget's size must not depend on what the same reader read before it, so the values a
    // pass may leave out start from the widget's own.
    _sizePercent = widget->getSizePercent();
    _positionPercent = widget->getPositionPercent();
    _width = widget->getContentSize().width;
    _height = widget->getContentSize().height;
    // A true left over from an earlier widget would make endSetBasicProperties stretch this one to
    // the window.
    _isAdaptScreen = false;
}

// Closes the pass by writing the gathered values to the widget. Until this call, changes to
// position, size, opacity or anchor exist in the reader's members alone.
void WidgetReader::endSetBasicProperties(Widget* widget)
{
    widget->setPositionPercent(_positionPercent);
    widget->setSizePercent(_sizePercent);
    // The window size replaces the gathered width and height, so this has to come before the
    // content size is set.
    if (_isAdaptScreen) {
        const Size& window = kite::Director::getInstance()->getWinSize();
        _width = window.width;
        _height = window.height;
    }
    widget->setColor(_color);
    widget->setOpacity(_opacity);
    // Tests the widget and not a member, because the ignore-size option was already applied during
    // the walk. A widget that sizes itself to its content keeps that size.
    if (!widget->isIgnoreContentAdaptWithSize())
        widget->setContentSize(Size(_width, _height));
    widget->setPosition(_position);
    widget->setAnchorPoint(_anchorPoint);
}

// Returns whether the key was one of the common ones, so the caller can offer the rest elsewhere.
// Paired values arrive as separate entries and are gathered: an X of "12.5" sets _position.x and
// leaves y at its starting value until a Y entry comes. Single values go to the widget at once.
// The child node is needed just for the layout parameter, whose data lies in its own children.
bool WidgetReader::setBasicPropertyFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* child,
                                              const std::string& key, const std::string& value)
{
    if (key == P_IgnoreSize)
        widget->ignoreContentAdaptWithSize(valueToBool(value));
    else if (key == P_SizeType)
        widget->setSizeType(static_cast<Widget::SizeType>(valueToInt(value)));
    else if (key == P_PositionType)
        widget->setPositionType(static_cast<Widget::PositionType>(valueToInt(value)));
    else if (key == P_SizePercentX)
        _sizePercent.x = valueToFloat(value);
    else if (key == P_SizePercentY)
        _sizePercent.y = valueToFloat(value);
    else if (key == P_PositionPercentX)
        _positionPercent.x = valueToFloat(value);
    else if (key == P_PositionPercentY)
        _positionPercent.y = valueToFloat(value);
    else if (key == P_Width)
        _width = valueToFloat(value);
    else if (key == P_Height)
        _height = valueToFloat(value);
    else if (key == P_Tag)
        widget->setTag(valueToInt(value));
    else if (key == P_ActionTag)
        widget->setActionTag(valueToInt(value));
    else if (key == P_TouchAble)
        widget->setTouchEnabled(valueToBool(value));
    else if (key == P_Name)
        widget->setName(value.empty() ? std::string("default") : value);
    else if (key == P_X)
        _position.x = valueToFloat(value);
    else if (key == P_Y)
        _position.y = valueToFloat(value);
    else if (key == P_ScaleX)
        widget->setScaleX(valueToFloat(value));
    else if (key == P_ScaleY)
        widget->setScaleY(valueToFloat(value));
    else if (key == P_Rotation)
        widget->setRotation(valueToFloat(value));
    else if (key == P_Visbile)
        widget->setVisible(valueToBool(value));
    else if (key == P_ZOrder)
        widget->setLocalZOrder(valueToInt(value));
    else if (key == P_LayoutParameter)
        setLayoutParameterFromBinary(widget, loader, child);
    else
        return false;
    return true;
}

// Works like setBasicPropertyFromBinary for colour, opacity, anchor and flips. The flips are
// applied at once, the others wait for endSetBasicProperties. Numbers are cut to their low byte,
// so "256" becomes 0.
bool WidgetReader::setColorPropertyFromBinary(Widget* widget, const std::string& key, const std::string& value)
{
    if (key == P_Opacity)
        _opacity = static_cast<uint8_t>(valueToInt(value));
    else if (key == P_ColorR)
        _color.r = static_cast<uint8_t>(valueToInt(value));
    else if (key == P_ColorG)
        _color.g = static_cast<uint8_t>(valueToInt(value));
    else if (key == P_ColorB)
        _color.b = static_cast<uint8_t>(valueToInt(value));
    else if (key == P_FlipX)
        widget->setFlippedX(valueToBool(value));
    else if (key == P_FlipY)
        widget->setFlippedY(valueToBool(value));
    else if (key == P_AnchorPointX)
        _anchorPoint.x = valueToFloat(value);
    else if (key == P_AnchorPointY)
        _anchorPoint.y = valueToFloat(value);
    else
        return false;
    return true;
}

// The type entry may come after the entries that depend on it, so a linear and a relative
// parameter are both filled during the walk and one is chosen at the end. With a type other than 1
// or 2 the widget keeps the parameter it had.
void WidgetReader::setLayoutParameterFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* node)
{
    auto* linear = kite::ui::LinearLayoutParameter::create();
    auto* relative = kite::ui::RelativeLayoutParameter::create();
    kite::ui::Margin margin;
    int type = 0;
    forEachBinaryOption(loader, node, [&](stExpBinNode*, const std::string& key, const std::string& value) {
        if (key == P_Type)
            type = valueToInt(value);
        else if (key == P_Gravity)
            linear->setGravity(static_cast<kite::ui::LinearLayoutParameter::LinearGravity>(valueToInt(value)));
        else if (key == P_RelativeName)
            relative->setRelativeName(value);
        else if (key == P_RelativeToName)
            relative->setRelativeToWidgetName(value);
        else if (key == P_Align)
            relative->setAlign(static_cast<kite::ui::RelativeLayoutParameter::RelativeAlign>(valueToInt(value)));
        else if (key == P_MarginLeft)
            margin.left = valueToFloat(value);
        else if (key == P_MarginTop)
            margin.top = valueToFloat(value);
        else if (key == P_MarginRight)
            margin.right = valueToFloat(value);
        else if (key == P_MarginDown)
            margin.bottom = valueToFloat(value);
    });
    // The four sides come as separate entries, so the margin is complete only after the walk.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 2)
        widget->setLayoutParameter(relative);
    else if (type == 1)
        widget->setLayoutParameter(linear);
}

// Visits the direct children in stored order; null options or a missing child array mean no
// visits. The key and value strings are temporaries, so a visitor must copy what it wants to keep
// after the call.
void WidgetReader::forEachBinaryOption(BinaryLoader* loader, stExpBinNode* options, const BinaryOption& visit)
{
    const int count = options ? options->GetChildNum() : 0;
    stExpBinNode* children = options ? options->GetChildArray(loader) : nullptr;
    for (int i = 0; children && i < count; ++i)
        visit(&children[i], nameOf(&children[i], loader), valueOf(&children[i], loader));
}

// Offers each option to the basic properties, then to the colour ones, and passes on to own just
// what neither took. A derived reader thus cannot handle a common key through own. The begin and
// end calls are not made here; the caller has to put them around this one.
void WidgetReader::forEachOwnBinaryOption(Widget* widget, BinaryLoader* loader, stExpBinNode* options,
                                          const BinaryOption& own)
{
    forEachBinaryOption(loader, options, [&](stExpBinNode* child, const std::string& key, const std::string& value) {
        if (!setBasicPropertyFromBinary(widget, loader, child, key, value) &&
            !setColorPropertyFromBinary(widget, key, value))
            own(child, key, value);
    });
}

// The complete pass for a plain widget. Keys that are not basic are ignored, including the colour
// and anchor ones, so the widget ends white with its own opacity and anchor.
void WidgetReader::setPropsFromBinary(Widget* widget, BinaryLoader* loader, stExpBinNode* options)
{
    beginSetBasicProperties(widget);
    forEachBinaryOption(loader, options, [&](stExpBinNode* child, const std::string& key, const std::string& value) {
        setBasicPropertyFromBinary(widget, loader, child, key, value);
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
WidgetReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    return createCommonOptions(objectData, builder, true);
}

// Collects everything into locals first and writes afterwards, because FlatBuffers does not allow
// a string or another table to be created while a table is under construction. The locals start
// with the defaults for whatever the XML leaves out, so a null element gives a table of defaults:
// visible, unscaled, white and opaque.
flatbuffers::Offset<flatbuffers::Table> WidgetReader::createCommonOptions(const tinyxml2::XMLElement* objectData,
                                                                          flatbuffers::FlatBufferBuilder* builder,
                                                                          bool withCallbacks)
{
    namespace nt = kite::nodetree;
    std::string name, frameEvent, customProperty, callBackType, callBackName, horizontalEdge, verticalEdge;
    int actionTag = 0, zOrder = 0, tag = 0;
    float rotationSkewX = 0, rotationSkewY = 0;
    bool visible = true, flipX = false, flipY = false, touchEnabled = false;
    int alpha = 255;
    nt::Position position(0, 0);
    nt::Scale scale(1, 1);
    nt::AnchorPoint anchorPoint(0, 0);
    nt::Color color(255, 255, 255, 255);
    nt::FlatSize size(0, 0);
    bool positionXPercentEnabled = false, positionYPercentEnabled = false, percentWidthEnabled = false,
         percentHeightEnabled = false, stretchWidthEnabled = false, stretchHeightEnabled = false;
    float positionXPercent = 0, positionYPercent = 0, percentWidth = 0, percentHeight = 0;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;

    // Attributes with other names are ignored. The layout flags and margins read here go into the
    // nested layout component table, not into the widget's own fields.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string attribute = a->Name();
        const char* value = a->Value();
        if (attribute == "Name")
            name = value;
        else if (attribute == "ActionTag")
            actionTag = xmlInt(value);
        else if (attribute == "RotationSkewX")
            rotationSkewX = xmlFloat(value);
        else if (attribute == "RotationSkewY")
            rotationSkewY = xmlFloat(value);
        else if (attribute == "FlipX")
            flipX = xmlBool(value);
        else if (attribute == "FlipY")
            flipY = xmlBool(value);
        else if (attribute == "ZOrder")
            zOrder = xmlInt(value);
        else if (attribute == "VisibleForFrame")
            visible = xmlBool(value);
        else if (attribute == "Alpha")
            alpha = xmlInt(value);
        else if (attribute == "Tag")
            tag = xmlInt(value);
        else if (attribute == "TouchEnable")
            touchEnabled = xmlBool(value);
        else if (attribute == "UserData")
            customProperty = value;
        else if (attribute == "FrameEvent")
            frameEvent = value;
        else if (attribute == "CallBackType")
            callBackType = value;
        else if (attribute == "CallBackName")
            callBackName = value;
        else if (attribute == P_Layout_PositionPercentXEnabled)
            positionXPercentEnabled = xmlBool(value);
        else if (attribute == P_Layout_PositionPercentYEnabled)
            positionYPercentEnabled = xmlBool(value);
        else if (attribute == P_Layout_PercentWidthEnable)
            percentWidthEnabled = xmlBool(value);
        else if (attribute == P_Layout_PercentHeightEnable)
            percentHeightEnabled = xmlBool(value);
        else if (attribute == P_Layout_StretchWidthEnable)
            stretchWidthEnabled = xmlBool(value);
        else if (attribute == P_Layout_StretchHeightEnable)
            stretchHeightEnabled = xmlBool(value);
        else if (attribute == P_Layout_HorizontalEdge)
            horizontalEdge = value;
        else if (attribute == P_Layout_VerticalEdge)
            verticalEdge = value;
        else if (attribute == P_Layout_LeftMargin)
            leftMargin = xmlFloat(value);
        else if (attribute == P_Layout_RightMargin)
            rightMargin = xmlFloat(value);
        else if (attribute == P_Layout_TopMargin)
            topMargin = xmlFloat(value);
        else if (attribute == P_Layout_BottomMargin)
            bottomMargin = xmlFloat(value);
    }

    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        // A missing attribute comes back as null and is read as 0, so an element that is present
        // replaces the whole default: a Scale with just ScaleX="2" gives (2, 0), not (2, 1).
        const auto attr = [child](const char* key) { return child->Attribute(key); };
        if (element == "Position") {
            position = nt::Position(xmlFloat(attr("X")), xmlFloat(attr("Y")));
        } else if (element == "Scale") {
            scale = nt::Scale(xmlFloat(attr("ScaleX")), xmlFloat(attr("ScaleY")));
        } else if (element == "AnchorPoint") {
            anchorPoint = nt::AnchorPoint(xmlFloat(attr("ScaleX")), xmlFloat(attr("ScaleY")));
        } else if (element == "CColor") {
            // The constructor takes alpha first. This alpha is separate from the "Alpha"
            // attribute, which is the one setPropsWithFlatBuffers uses for the opacity.
            color = nt::Color(static_cast<uint8_t>(xmlInt(attr("A"))), static_cast<uint8_t>(xmlInt(attr("R"))),
                              static_cast<uint8_t>(xmlInt(attr("G"))), static_cast<uint8_t>(xmlInt(attr("B"))));
        } else if (element == "Size") {
            size = nt::FlatSize(xmlFloat(attr("X")), xmlFloat(attr("Y")));
        } else if (element == "PrePosition") {
            // These percentages go to the layout component and do not touch the position read from
            // the "Position" element.
            positionXPercent = xmlFloat(attr("X"));
            positionYPercent = xmlFloat(attr("Y"));
        } else if (element == "PreSize") {
            percentWidth = xmlFloat(attr("X"));
            percentHeight = xmlFloat(attr("Y"));
        }
    }

    const nt::RotationSkew rotationSkew(rotationSkewX, rotationSkewY);
    const auto horizontalEdgeText = builder->CreateString(horizontalEdge);
    const auto verticalEdgeText = builder->CreateString(verticalEdge);
    const auto layoutComponent = nt::CreateLayoutComponentTable(
        *builder, positionXPercentEnabled, positionYPercentEnabled, positionXPercent, positionYPercent,
        percentWidthEnabled, percentHeightEnabled, percentWidth, percentHeight, stretchWidthEnabled,
        stretchHeightEnabled, horizontalEdgeText, verticalEdgeText, leftMargin, rightMargin, topMargin, bottomMargin);
    const auto nameText = builder->CreateString(name);
    const auto frameEventText = builder->CreateString(frameEvent);
    const auto customPropertyText = builder->CreateString(customProperty);
    // An offset of 0 leaves the field out of the table; the reading side then sees a null string
    // and sets an empty callback type and name.
    const flatbuffers::Offset<flatbuffers::String> callBackTypeText =
        withCallbacks ? builder->CreateString(callBackType) : 0;
    const flatbuffers::Offset<flatbuffers::String> callBackNameText =
        withCallbacks ? builder->CreateString(callBackName) : 0;
    // The structs are passed by address and copied into the table, so the locals need to live just
    // until this call returns. The strings and the layout table are offsets into the same builder.
    const auto options = nt::CreateWidgetOptions(
        *builder, nameText, actionTag, &rotationSkew, zOrder, visible, static_cast<uint8_t>(alpha), tag, &position,
        &scale, &anchorPoint, &color, &size, flipX, flipY, false, touchEnabled, frameEventText, customPropertyText,
        callBackTypeText, callBackNameText, layoutComponent);
    // The offset loses its type here so that readers can share one signature. Whoever reads the
    // table must cast it back to WidgetOptions.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Applies a table of the kind createCommonOptions writes. A node that is not a Widget, or a null
// table, is left untouched.
void WidgetReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* widgetOptions)
{
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget || !widgetOptions)
        return;
    // The cast is not checked at run time. A table of another type would be read with the wrong
    // field layout.
    const auto* options = reinterpret_cast<const kite::nodetree::WidgetOptions*>(widgetOptions);

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // Gives a known anchor for tables that store none; a stored anchor replaces it further down.
    widget->setAnchorPoint(Vec2::ZERO);

    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    // The widget ends with false whatever the stored ignoreSize said, before the stored size is
    // set below.
    widget->ignoreContentAdaptWithSize(false);

    // A struct field that was not stored is a null pointer, and the widget then keeps its current
    // value. The same holds for position, scale, skew, colour and anchor.
    if (const auto* size = options->size())
        widget->setContentSize(Size(size->width(), size->height()));

    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());

    // Carries the custom property text and the action tag along with the widget as its user
    // object, where other code can find them after loading.
    auto* extension = ObjectExtensionData::create();
    extension->setCustomProperty(flatString(options->customProperty()));
    extension->setActionTag(options->actionTag());
    widget->setUserObject(extension);

    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(flatString(options->name()));

    if (const auto* position = options->position())
        widget->setPosition(Vec2(position->x(), position->y()));
    if (const auto* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const auto* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }

    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());

    if (const auto* color = options->color())
        widget->setColor(Color3B(color->r(), color->g(), color->b()));
    // Opacity comes from the table's own alpha field; the alpha inside the stored colour is not
    // used.
    widget->setOpacity(options->alpha());

    if (const auto* anchor = options->anchorPoint())
        widget->setAnchorPoint(Vec2(anchor->x(), anchor->y()));
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());

    widget->setCallbackType(flatString(options->callBackType()));
    widget->setCallbackName(flatString(options->callBackName()));

    setLayoutComponentPropsWithFlatBuffers(widget, widgetOptions);
}

// Takes any Node, not just a Widget, so readers of other node types can use it too. Without a
// layout table the method returns before a component is bound, and the node stays as it was.
void WidgetReader::setLayoutComponentPropsWithFlatBuffers(Node* node, const flatbuffers::Table* widgetOptions)
{
    if (!node || !widgetOptions)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::WidgetOptions*>(widgetOptions);
    const auto* table = options->layoutComponent();
    if (!table)
        return;
    auto* component = kite::ui::LayoutComponent::bindLayoutComponent(node);
    component->setPositionPercentXEnabled(table->positionPercentXEnabled());
    component->setPositionPercentYEnabled(table->positionPercentYEnabled());
    component->setPositionPercentX(table->positionPercentX());
    component->setPositionPercentY(table->positionPercentY());
    component->setPercentWidthEnabled(table->percentWidthEnabled());
    component->setPercentHeightEnabled(table->percentHeightEnabled());
    component->setPercentWidth(table->percentWidth());
    component->setPercentHeight(table->percentHeight());
    component->setStretchWidthEnabled(table->stretchWidthEnabled());
    component->setStretchHeightEnabled(table->stretchHeightEnabled());
    // Edges are stored as text and turned into enum values here, so a name the two mapping
    // functions do not know gives NONE for that axis.
    component->setHorizontalEdge(horizontalEdgeOf(flatString(table->horizontalEdge())));
    component->setVerticalEdge(verticalEdgeOf(flatString(table->verticalEdge())));
    component->setTopMargin(table->topMargin());
    component->setBottomMargin(table->bottomMargin());
    component->setLeftMargin(table->leftMargin());
    component->setRightMargin(table->rightMargin());
}

// Returns a widget even for null options; it then has the values Widget::create gave it.
Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions)
{
    Widget* widget = Widget::create();
    setPropsWithFlatBuffers(widget, widgetOptions);
    return widget;
}

// Returns true when the texture cannot be used and puts the name to show into *missing. Type 0 is
// a file of its own and type 1 a frame of a sprite sheet; any other type counts as missing and
// leaves *missing as it was.
bool WidgetReader::missingTexture(const std::string& path, const std::string& plist, int type, std::string* missing)
{
    auto* files = kite::FileUtils::getInstance();
    if (type == 0) {
        if (files->isFileExist(path))
            return false;
        *missing = path;
        return true;
    }
    if (type == 1) {
        // The cache is asked before the disk, so a frame that is already loaded needs no sheet
        // file.
        if (kite::SpriteFrameCache::getInstance()->getSpriteFrameByName(path))
            return false;
        if (!files->isFileExist(plist)) {
            *missing = plist;
            return true;
        }
        // The frame is not loaded but the sheet file exists, so its metadata is read to see
        // whether the image it refers to is the part that is absent.
        const kite::ValueMap sheet = files->getValueMapFromFile(plist);
        std::string texture;
        const auto metadata = sheet.find("metadata");
        if (metadata != sheet.end() && metadata->second.getType() == kite::Value::Type::MAP) {
            const kite::ValueMap& entries = metadata->second.asValueMap();
            const auto name = entries.find("textureFileName");
            if (name != entries.end())
                texture = name->second.asString();
        }
        if (!files->isFileExist(texture))
            *missing = texture;
        // The answer stays true even if sheet and image are both on disk, because the frame itself
        // is not in the cache. Nothing is loaded here; that has to happen beforehand.
        return true;
    }
    return true;
}

// Copies the two attributes into strings, with a missing one becoming empty. The element must not
// be null.
WidgetReader::XmlResource WidgetReader::readXmlResource(const tinyxml2::XMLElement* element, int type,
                                                        flatbuffers::FlatBufferBuilder* builder)
{
    XmlResource resource;
    const char* path = element->Attribute("Path");
    const char* plist = element->Attribute("Plist");
    resource.path = path ? path : "";
    resource.plist = plist ? plist : "";
    resource.type = type;
    // Sheets used by the layout are also listed in the serializer, once per use and without a
    // check for duplicates. The entry is an offset into this builder, so the call must come before
    // a table is started, and the list belongs to this one buffer.
    if (type == 1)
        FlatBuffersSerialize::getInstance()->textureList.push_back(builder->CreateString(resource.plist));
    return resource;
}

// Calls load with the path and type if the texture can be used, and otherwise puts a label on the
// widget to show what is absent. A null resource does neither.
void WidgetReader::setTextureWithFlatBuffers(
    Widget* widget, const kite::nodetree::ResourceData* resource, bool labelEmptyPath,
    const std::function<void(const std::string&, Widget::TextureResType)>& load)
{
    if (!resource)
        return;
    const std::string path = resource->path() ? resource->path()->str() : "";
    const std::string plist = resource->plistFile() ? resource->plistFile()->str() : "";
    const int type = resource->resourceType();
    std::string missing;
    if (!missingTexture(path, plist, type, &missing)) {
        load(path, static_cast<Widget::TextureResType>(type));
        return;
    }
    // An empty path normally means that no image was chosen, so it gets no label unless the caller
    // asks for one.
    if (path.empty() && !labelEmptyPath)
        return;
    auto* label = kite::Label::create();
    // For a type 0 image "a.png" that is not found, the label reads "a.png missed".
    label->setString(missing + " missed");
    widget->addChild(label);
}

} // namespace studio

// The second argument is the table type that createCommonOptions writes and
// setPropsWithFlatBuffers casts back to, so the three have to change together.
KITE_EDITOR_READER_DEFINE(WidgetReader, kite::nodetree::WidgetOptions)
