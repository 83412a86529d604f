#pragma once

#include <functional>
#include <string>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"
#include "editor/WidgetReaderProtocol.h"
#include "math/Vec2.h"
#include "ui/Widget.h"

namespace kite::nodetree {
struct Color;
struct ResourceData;
} // namespace kite::nodetree

namespace studio {

// Option keys shared by every widget class.
inline constexpr char P_IgnoreSize[] = "ignoreSize";
inline constexpr char P_SizeType[] = "sizeType";
inline constexpr char P_PositionType[] = "positionType";
inline constexpr char P_SizePercentX[] = "sizePercentX";
inline constexpr char P_SizePercentY[] = "sizePercentY";
inline constexpr char P_PositionPercentX[] = "positionPercentX";
inline constexpr char P_PositionPercentY[] = "positionPercentY";
inline constexpr char P_AdaptScreen[] = "adaptScreen";
inline constexpr char P_Width[] = "width";
inline constexpr char P_Height[] = "height";
inline constexpr char P_Tag[] = "tag";
inline constexpr char P_ActionTag[] = "actiontag";
inline constexpr char P_TouchAble[] = "touchAble";
inline constexpr char P_Name[] = "name";
inline constexpr char P_X[] = "x";
inline constexpr char P_Y[] = "y";
inline constexpr char P_ScaleX[] = "scaleX";
inline constexpr char P_ScaleY[] = "scaleY";
inline constexpr char P_Rotation[] = "rotation";
inline constexpr char P_Visbile[] = "visible";
inline constexpr char P_ZOrder[] = "ZOrder";
inline constexpr char P_LayoutParameter[] = "layoutParameter";
inline constexpr char P_Type[] = "type";
inline constexpr char P_Gravity[] = "gravity";
inline constexpr char P_RelativeName[] = "relativeName";
inline constexpr char P_RelativeToName[] = "relativeToName";
inline constexpr char P_Align[] = "align";
inline constexpr char P_MarginLeft[] = "marginLeft";
inline constexpr char P_MarginRight[] = "marginRight";
inline constexpr char P_MarginTop[] = "marginTop";
inline constexpr char P_MarginDown[] = "marginDown";
inline constexpr char P_Opacity[] = "opacity";
inline constexpr char P_ColorR[] = "colorR";
inline constexpr char P_ColorG[] = "colorG";
inline constexpr char P_ColorB[] = "colorB";
inline constexpr char P_FlipX[] = "flipX";
inline constexpr char P_FlipY[] = "flipY";
inline constexpr char P_AnchorPointX[] = "anchorPointX";
inline constexpr char P_AnchorPointY[] = "anchorPointY";
inline constexpr char P_ResourceType[] = "resourceType";
inline constexpr char P_Path[] = "path";
inline constexpr char P_Layout_PositionPercentXEnabled[] = "PositionPercentXEnabled";
inline constexpr char P_Layout_PositionPercentYEnabled[] = "PositionPercentYEnabled";
inline constexpr char P_Layout_PercentWidthEnable[] = "PercentWidthEnabled";
inline constexpr char P_Layout_PercentHeightEnable[] = "PercentHeightEnabled";
inline constexpr char P_Layout_StretchWidthEnable[] = "StretchWidthEnable";
inline constexpr char P_Layout_StretchHeightEnable[] = "StretchHeightEnable";
inline constexpr char P_Layout_HorizontalEdge[] = "HorizontalEdge";
inline constexpr char P_Layout_VerticalEdge[] = "VerticalEdge";
inline constexpr char P_Layout_LeftMargin[] = "LeftMargin";
inline constexpr char P_Layout_RightMargin[] = "RightMargin";
inline constexpr char P_Layout_TopMargin[] = "TopMargin";
inline constexpr char P_Layout_BottomMargin[] = "BottomMargin";
inline constexpr char P_Layout_BothEdge[] = "BothEdge";
inline constexpr char P_Layout_LeftEdge[] = "LeftEdge";
inline constexpr char P_Layout_RightEdge[] = "RightEdge";
inline constexpr char P_Layout_TopEdge[] = "TopEdge";
inline constexpr char P_Layout_BottomEdge[] = "BottomEdge";

// Reads the properties every widget shares, from a layout's JSON options, from its options node in
// the binary container, and between editor XML, node-tree options tables and widgets. The readers
// of the widget classes derive from it; each class has one instance, shared by all its widgets.
class WidgetReader : public kite::Ref, public WidgetReaderProtocol, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(WidgetReader);

    ~WidgetReader() override = default;

    void setPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(kite::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // The common WidgetOptions table of an editor XML element, as widgets and plain nodes share it;
    // a plain node has no callbacks, so without them those two fields stay out of the table.
    static flatbuffers::Offset<flatbuffers::Table> createCommonOptions(const tinyxml2::XMLElement* objectData,
                                                                       flatbuffers::FlatBufferBuilder* builder,
                                                                       bool withCallbacks);
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* widgetOptions) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions) override;

    void setAnchorPointForWidget(kite::ui::Widget* widget, const rapidjson::Value& options);
    void setLayoutComponentPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* widgetOptions);

    // The file an image is loaded from: a local file (type 0) is looked up in the folder of the
    // layout being loaded, a sprite frame (type 1) is its name; any other type has none.
    std::string getResourcePath(const rapidjson::Value& resource, const std::string& key,
                                kite::ui::Widget::TextureResType type);
    std::string getResourcePath(BinaryLoader* loader, stExpBinNode* resource, kite::ui::Widget::TextureResType type);
    // The type of a binary resource node, its third child; a shorter node is a local file.
    kite::ui::Widget::TextureResType getResourceTypeFromBinary(BinaryLoader* loader, stExpBinNode* resource);
    // The resource type of an editor XML image kind.
    int getResourceType(const std::string& key) const;

    // The folder of the layout file being loaded, ending in "/" or empty; the layout reader sets it
    // at the start of every load.
    static void setLayoutFolder(const std::string& folder);
    static const std::string& getLayoutFolder();
    // A font named beside the layout file is that file; otherwise the name is a font of the system.
    static std::string fontInLayoutFolder(const std::string& name);
    // An options table's colour, stored a, r, g, b.
    static kite::Color4B color4Of(const kite::nodetree::Color* color);

    // Binary values are texts: numbers read with atoi and atof, and a flag is on only for "1".
    std::function<int(const std::string&)> valueToInt;
    std::function<bool(const std::string&)> valueToBool;
    std::function<float(const std::string&)> valueToFloat;

    // A number of a file truncated toward zero, held inside int (NaN reads 0): a hostile value
    // must not make the conversion undefined.
    static int truncateToInt(float value);

    // Shared with the node readers, whose files name images the same way.
    // The name a node-tree image shows as missing, or false when the image can be set. A sprite
    // frame counts only when it is already cached: readers never load sheets themselves.
    static bool missingTexture(const std::string& path, const std::string& plist, int type, std::string* missing);
    // An image element of the editor XML: its path, plist and type. A sprite frame's plist joins
    // the converter's list of sheets.
    struct XmlResource
    {
        std::string path;
        std::string plist;
        int type = 0;
    };
    static XmlResource readXmlResource(const tinyxml2::XMLElement* element, int type,
                                       flatbuffers::FlatBufferBuilder* builder);

protected:
    WidgetReader();

    // Bracket one widget's pass over binary options: the values that must be applied in a fixed
    // order are collected in between and applied at the end.
    void beginSetBasicProperties(kite::ui::Widget* widget);
    void endSetBasicProperties(kite::ui::Widget* widget);
    // A common key of a binary pass, as the common reader handles it; false for any other key.
    bool setBasicPropertyFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* child,
                                    const std::string& key, const std::string& value);
    // The colour, opacity, flip and anchor keys that the widget readers' own passes handle.
    bool setColorPropertyFromBinary(kite::ui::Widget* widget, const std::string& key, const std::string& value);
    // Every child of a binary options node by key and value text (an absent one reads empty).
    using BinaryOption = std::function<void(stExpBinNode* child, const std::string& key, const std::string& value)>;
    static void forEachBinaryOption(BinaryLoader* loader, stExpBinNode* options, const BinaryOption& visit);
    // A widget reader's own pass: the common and colour keys are applied here, every other key
    // goes to `own`.
    void forEachOwnBinaryOption(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* options,
                                const BinaryOption& own);
    // Loads one image of an options table, or adds a "<name> missed" label to the widget. An absent
    // table leaves the image as it is; an empty path is labelled only when labelEmptyPath is set.
    static void
    setTextureWithFlatBuffers(kite::ui::Widget* widget, const kite::nodetree::ResourceData* resource,
                              bool labelEmptyPath,
                              const std::function<void(const std::string&, kite::ui::Widget::TextureResType)>& load);
    void setLayoutParameterFromBinary(kite::ui::Widget* widget, BinaryLoader* loader, stExpBinNode* node);

    kite::Vec2 _sizePercent;
    kite::Vec2 _positionPercent;
    float _width = 0.0f;
    float _height = 0.0f;
    kite::Color3B _color;
    uint8_t _opacity = 255;
    kite::Vec2 _position;
    bool _isAdaptScreen = false;
    kite::Vec2 _anchorPoint;
};

} // namespace studio
