/*
 * Builds a widget tree from a JSON layout by choosing, for each node, a widget class and a
 * matching property method. createWidget() loads the sprite sheets, builds the tree recursively,
 * then records the design size and hands the animations over with the finished root. The property
 * methods share one pattern: common properties first, then those of the class, then colour, anchor
 * and flips. _filePath, set at the start of a load, prefixes file names, and _depth counts the
 * nesting of the recursion. Reader objects and the binary container play no part here, so the
 * overrides for them do nothing or return null.
 */
#include "editor/WidgetPropertiesReader0250.h"

#include <climits>
#include <cstring>

#include "2d/SpriteFrameCache.h"
#include "editor/ActionManagerEx.h"
#include "editor/DictionaryHelper.h"
#include "runtime/Director.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace kite;
using namespace kite::ui;

namespace studio {

namespace {

DictionaryHelper* dict()
{
    return DictionaryHelper::getInstance();
}

bool has(const rapidjson::Value& options, const char* key)
{
    return dict()->checkObjectExist_json(options, key);
}

int intOf(const rapidjson::Value& options, const char* key, int def = 0)
{
    return dict()->getIntValue_json(options, key, def);
}

float floatOf(const rapidjson::Value& options, const char* key, float def = 0.0f)
{
    return dict()->getFloatValue_json(options, key, def);
}

bool boolOf(const rapidjson::Value& options, const char* key)
{
    return dict()->getBooleanValue_json(options, key);
}

std::string stringOf(const rapidjson::Value& options, const char* key)
{
    const char* text = dict()->getStringValue_json(options, key);
    // A std::string may not be built from a null pointer, so missing text becomes an empty string.
    return text ? text : "";
}

uint8_t byteOf(const rapidjson::Value& options, const char* key, int def)
{
    // The cast keeps the low eight bits: 255 stays 255, while 300 reads as 44.
    return static_cast<uint8_t>(intOf(options, key, def));
}

Widget::TextureResType resType(bool merged)
{
    // Merged pictures are frames of a sprite sheet, the others are files of their own; imagePath()
    // makes the same choice for the name.
    return merged ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL;
}

// A float truncated toward zero, held inside int (NaN reads 0): files may hold any number.
int truncated(float value)
{
    // NaN is the one value that does not equal itself.
    if (!(value == value))
        return 0;
    // The largest float below 2^31. Converting a float outside int's range is undefined, so both
    // ends are held before the cast; in between, 3.9 gives 3 and -3.9 gives -3.
    if (value >= 2147483520.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// Alignments outside the three known values read as the first.
TextHAlignment hAlignment(int value)
{
    return value >= 0 && value <= 2 ? static_cast<TextHAlignment>(value) : TextHAlignment::LEFT;
}

TextVAlignment vAlignment(int value)
{
    // The range is checked before the cast so that no value outside the enum comes about: 3 or -1
    // gives TOP.
    return value >= 0 && value <= 2 ? static_cast<TextVAlignment>(value) : TextVAlignment::TOP;
}

Rect capInsets(const rapidjson::Value& options)
{
    // A missing inset reads 0. The callers use the result only with scale-9 drawing on.
    return Rect(floatOf(options, "capInsetsX"), floatOf(options, "capInsetsY"), floatOf(options, "capInsetsWidth"),
                floatOf(options, "capInsetsHeight"));
}

} // namespace

std::string WidgetPropertiesReader0250::imagePath(const rapidjson::Value& options, const char* key, bool merged) const
{
    const std::string name = stringOf(options, key);
    // An empty name stays empty; with the folder put before it, it would look like a file to load.
    if (name.empty())
        return "";
    // A frame name is looked up among the loaded sheets and takes no folder. A file name is joined
    // as it stands, "ui/" and "ok.png" giving "ui/ok.png", so the folder has to bring its own
    // separator.
    return merged ? name : _filePath + name;
}

Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& document, const std::string& folder,
                                                 const char* fileName)
{
    // Set before anything else, as the sheets below and the images and fonts of the tree build
    // their paths from it.
    _filePath = folder;
    // The sheets go in before the tree is built, because widgets with merged textures name frames
    // inside them.
    const int textureCount = dict()->getArrayCount_json(document, "textures");
    for (int i = 0; i < textureCount; ++i) {
        const char* sheet = dict()->getStringValueFromArray_json(document, "textures", i);
        if (sheet)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + sheet);
    }
    const float designWidth = floatOf(document, "designWidth");
    const float designHeight = floatOf(document, "designHeight");
    Widget* root = widgetFromJsonDictionary(dict()->getSubDictionary_json(document, "widgetTree"));
    // Needs the built root, whose size it may change, so it follows the tree and comes before the
    // animations are tied to that root.
    storeDesignSizeAndSizeRoot(fileName, designWidth, designHeight, root);
    ActionManagerEx::getInstance()->initWithDictionary(fileName, dict()->getSubDictionary_json(document, "animation"),
                                                       root);
    return root;
}

Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& node)
{
    // The root is built at depth 0, so levels 0 to 255 are built and a node below them is dropped
    // with its whole branch. The parent sees null and goes on with its next child.
    if (_depth >= kMaxDepth)
        return nullptr;
    const std::string className = stringOf(node, "classname");
    const rapidjson::Value& options = dict()->getSubDictionary_json(node, "options");

    // Stays null for a class not listed here. The children are still read below, but have nothing
    // to be attached to, so the whole branch is absent from the tree.
    Widget* widget = nullptr;
    // Each branch pairs a create() with the property method of that same class. The methods cast
    // with static_cast and do not check, so a new class must keep the pair matched.
    if (className == "Button" || className == "TextButton") {
        widget = Button::create();
        setPropsForButtonFromJsonDictionary(widget, options);
    } else if (className == "CheckBox") {
        widget = CheckBox::create();
        setPropsForCheckBoxFromJsonDictionary(widget, options);
    } else if (className == "Label" || className == "TextArea") {
        widget = Text::create();
        setPropsForLabelFromJsonDictionary(widget, options);
    } else if (className == "LabelAtlas") {
        widget = TextAtlas::create();
        setPropsForLabelAtlasFromJsonDictionary(widget, options);
    } else if (className == "LabelBMFont") {
        widget = TextBMFont::create();
        setPropsForLabelBMFontFromJsonDictionary(widget, options);
    } else if (className == "TextField") {
        widget = TextField::create();
        setPropsForTextFieldFromJsonDictionary(widget, options);
    } else if (className == "LoadingBar") {
        widget = LoadingBar::create();
        setPropsForLoadingBarFromJsonDictionary(widget, options);
    } else if (className == "ImageView") {
        widget = ImageView::create();
        setPropsForImageViewFromJsonDictionary(widget, options);
    } else if (className == "Slider") {
        widget = Slider::create();
        setPropsForSliderFromJsonDictionary(widget, options);
    } else if (className == "Panel") {
        widget = Layout::create();
        setPropsForLayoutFromJsonDictionary(widget, options);
    } else if (className == "ScrollView" || className == "DragPanel") {
        // Both names make the same scroll view; its property method runs the layout's as well.
        widget = ScrollView::create();
        setPropsForScrollViewFromJsonDictionary(widget, options);
    }

    // Raised only while the children are built and lowered again after the loop, so siblings see
    // the same depth. A return added in between would leave the count too high for the rest of the
    // load.
    ++_depth;
    const int childCount = dict()->getArrayCount_json(node, "children");
    for (int i = 0; i < childCount; ++i) {
        Widget* child = widgetFromJsonDictionary(dict()->getSubDictionary_json(node, "children", i));
        // Old layouts store positions from the parent's corner: no anchor shift, no pages or items.
        if (child && widget)
            widget->addChild(child);
    }
    --_depth;
    return widget;
}

// This format sets its properties in the class methods further down, so there is nothing to do
// with a reader object.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, Widget*,
                                                                        const rapidjson::Value&)
{
}

void WidgetPropertiesReader0250::setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, Widget*,
                                                                              const rapidjson::Value&)
{
}

// The binary container is not supported by this format: callers get null and no widget is made.
Widget* WidgetPropertiesReader0250::createWidgetFromBinary(BinaryLoader*, stExpBinNode*, const char*)
{
    return nullptr;
}

Widget* WidgetPropertiesReader0250::widgetFromBinary(BinaryLoader*, stExpBinNode*)
{
    return nullptr;
}

void WidgetPropertiesReader0250::setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, Widget*, BinaryLoader*,
                                                                stExpBinNode*)
{
}

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // Two rules for missing keys run through this method. Options tested with has() leave the
    // widget's own value alone, while the others are written anyway with 0 or false, so a node
    // without "touchAble" has touch switched off.
    if (has(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(boolOf(options, "ignoreSize"));
    widget->setContentSize(Size(floatOf(options, "width"), floatOf(options, "height")));
    widget->setTag(intOf(options, "tag"));
    widget->setActionTag(intOf(options, "actiontag"));
    widget->setTouchEnabled(boolOf(options, "touchAble"));
    // Read directly instead of through stringOf(), which would hide the difference between no
    // name, which becomes "default", and an empty one, which is kept.
    const char* name = dict()->getStringValue_json(options, "name");
    widget->setName(name ? name : "default");
    widget->setPosition(Vec2(floatOf(options, "x"), floatOf(options, "y")));
    if (has(options, "scaleX"))
        widget->setScaleX(floatOf(options, "scaleX"));
    if (has(options, "scaleY"))
        widget->setScaleY(floatOf(options, "scaleY"));
    if (has(options, "rotation"))
        widget->setRotation(floatOf(options, "rotation"));
    if (has(options, "visible"))
        widget->setVisible(boolOf(options, "visible"));
    widget->setLocalZOrder(intOf(options, "ZOrder"));
}

void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options)
{
    // Opacity is written only when given; the default of 0 is not reached, so a missing key does
    // not make the widget invisible.
    if (has(options, "opacity"))
        widget->setOpacity(byteOf(options, "opacity", 0));
    // Each channel falls back to 255 by itself: with only colorR 100 the colour is (100, 255,
    // 255), and with no channel at all it is white.
    widget->setColor(
        Color3B(byteOf(options, "colorR", 255), byteOf(options, "colorG", 255), byteOf(options, "colorB", 255)));
    // Leaves the anchor untouched when neither axis is given. The flips after it have no such
    // test, and a missing key turns them off.
    setAnchorPointForWidget(widget, options);
    widget->setFlippedX(boolOf(options, "flipX"));
    widget->setFlippedY(boolOf(options, "flipY"));
}

void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* button = static_cast<Button*>(widget);
    const bool scale9 = boolOf(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    // One flag covers the three state pictures, so they come either all from sheets or all from
    // files.
    const bool merged = boolOf(options, "useMergedTexture");
    const std::string normal = imagePath(options, "normal", merged);
    const std::string pressed = imagePath(options, "pressed", merged);
    const std::string disabled = imagePath(options, "disabled", merged);
    button->loadTextures(normal, pressed, disabled, resType(merged));
    // The scale-9 size replaces the width and height set by the common properties, but only with
    // both keys present: 100 by 40 with scale9Width 200 and scale9Height 60 ends as 200 by 60.
    // Without scale-9 these keys and the insets are ignored.
    if (scale9) {
        button->setCapInsets(capInsets(options));
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            button->setContentSize(Size(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
    }
    if (has(options, "text"))
        button->setTitleText(stringOf(options, "text"));
    // The title has a colour of its own, white when not given; the widget's colour is set
    // separately at the end.
    button->setTitleColor(Color3B(byteOf(options, "textColorR", 255), byteOf(options, "textColorG", 255),
                                  byteOf(options, "textColorB", 255)));
    if (has(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(intOf(options, "fontSize")));
    if (has(options, "fontName"))
        button->setTitleFontName(stringOf(options, "fontName"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* checkBox = static_cast<CheckBox*>(widget);
    const bool merged = boolOf(options, "useMergedTexture");
    // The pictures are told apart only by position: box, selected box, cross, disabled box,
    // disabled cross. They are all strings, so a swap would compile and show the wrong picture.
    checkBox->loadTextures(
        imagePath(options, "backGroundBox", merged), imagePath(options, "backGroundBoxSelected", merged),
        imagePath(options, "frontCross", merged), imagePath(options, "backGroundBoxDisabled", merged),
        imagePath(options, "frontCrossDisabled", merged), resType(merged));
    checkBox->setSelected(boolOf(options, "selectedState"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* imageView = static_cast<ImageView*>(widget);
    const bool scale9 = boolOf(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    const bool merged = boolOf(options, "useMergedTexture");
    imageView->loadTexture(imagePath(options, "fileName", merged), resType(merged));
    // As with the button, the insets and the replacing size count only in scale-9 mode, and the
    // size needs both of its keys.
    if (scale9) {
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            imageView->setContentSize(Size(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
        imageView->setCapInsets(capInsets(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* text = static_cast<Text*>(widget);
    text->setTouchScaleChangeEnabled(boolOf(options, "touchScaleEnable"));
    // Written even when the key is missing, which gives an empty text. Font, area and alignments
    // below are touched only when present.
    text->setString(stringOf(options, "text"));
    if (has(options, "fontSize"))
        text->setFontSize(intOf(options, "fontSize"));
    if (has(options, "fontName"))
        text->setFontName(stringOf(options, "fontName"));
    // Both sides are needed; a width or height alone leaves the text area as it was.
    if (has(options, "areaWidth") && has(options, "areaHeight"))
        text->setTextAreaSize(Size(floatOf(options, "areaWidth"), floatOf(options, "areaHeight")));
    if (has(options, "hAlignment"))
        text->setTextHorizontalAlignment(hAlignment(intOf(options, "hAlignment")));
    if (has(options, "vAlignment"))
        text->setTextVerticalAlignment(vAlignment(intOf(options, "vAlignment")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    // The atlas is set up in one call that needs all five values. If one key is missing or the
    // file name is empty, the widget keeps only its common and colour properties.
    const bool complete = has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
                          has(options, "itemHeight") && has(options, "startCharMap");
    const std::string charMap = stringOf(options, "charMapFile");
    if (complete && !charMap.empty()) {
        // Cell sizes are stored in pixels of the editor's content scale.
        float scale = Director::getInstance()->getContentScaleFactor();
        // Written as a negated test so that NaN is caught together with 0 and negative scales;
        // dividing by 1 then leaves the cell size as stored.
        if (!(scale > 0))
            scale = 1;
        // At a content scale of 2, an itemWidth of 24 becomes 12, and 25 becomes 12.5 and is cut
        // to 12. The character map is a file in the layout's folder, with no sheet form.
        static_cast<TextAtlas*>(widget)->setProperty(
            stringOf(options, "stringValue"), _filePath + charMap,
            truncated(static_cast<float>(intOf(options, "itemWidth")) / scale),
            truncated(static_cast<float>(intOf(options, "itemHeight")) / scale), stringOf(options, "startCharMap"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* label = static_cast<TextBMFont*>(widget);
    // Bitmap fonts are read from the layout's folder; the merged texture flag is not consulted.
    label->setFntFile(_filePath + stringOf(options, "fileName"));
    label->setString(stringOf(options, "text"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* field = static_cast<TextField*>(widget);
    if (has(options, "placeHolder"))
        field->setPlaceHolder(stringOf(options, "placeHolder"));
    field->setString(stringOf(options, "text"));
    if (has(options, "fontSize"))
        field->setFontSize(intOf(options, "fontSize"));
    if (has(options, "fontName"))
        field->setFontName(stringOf(options, "fontName"));
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight"))
        field->setTouchSize(Size(floatOf(options, "touchSizeWidth"), floatOf(options, "touchSizeHeight")));
    // The length limit is read only when its switch is on: a stored maxLength of 10 with
    // maxLengthEnable false has no effect. The password text below follows the same rule.
    const bool maxLengthEnabled = boolOf(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
        field->setMaxLength(intOf(options, "maxLength"));
    const bool passwordEnabled = boolOf(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(stringOf(options, "passwordStyleText").c_str());
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* bar = static_cast<LoadingBar*>(widget);
    const bool merged = boolOf(options, "useMergedTexture");
    bar->loadTexture(imagePath(options, "texture", merged), resType(merged));
    // Only 1 means right; every other number, and a missing key, means left.
    bar->setDirection(intOf(options, "direction") == 1 ? LoadingBar::Direction::RIGHT : LoadingBar::Direction::LEFT);
    bar->setPercent(static_cast<float>(intOf(options, "percent")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* slider = static_cast<Slider*>(widget);
    const bool scale9 = boolOf(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    const float length = floatOf(options, "length");
    const bool merged = boolOf(options, "useMergedTexture");
    // The length counts only when a bar picture is named and scale-9 is on. It replaces the width
    // after the picture is loaded and keeps the height: a length of 300 on a 200 by 20 slider
    // gives 300 by 20.
    if (has(options, "barFileName")) {
        slider->loadBarTexture(imagePath(options, "barFileName", merged), resType(merged));
        if (scale9)
            slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    // Ball and progress pictures are loaded whether or not the bar has one, and share its merged
    // flag.
    slider->loadSlidBallTextures(imagePath(options, "ballNormal", merged), imagePath(options, "ballPressed", merged),
                                 imagePath(options, "ballDisabled", merged), resType(merged));
    slider->setPercent(intOf(options, "percent"));
    slider->loadProgressBarTexture(imagePath(options, "progressBarFileName", merged), resType(merged));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* layout = static_cast<Layout*>(widget);
    // Scroll views come through here from their own method, and for them "clipAble" is not
    // applied, so their clipping setting stays as it was.
    if (!dynamic_cast<ScrollView*>(widget) && !dynamic_cast<ListView*>(widget))
        layout->setClippingEnabled(boolOf(options, "clipAble"));
    const bool scale9 = boolOf(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    // Background channels default to 0, so a colour not given is black, unlike the widget's own
    // colour, which defaults to white.
    const Color3B color(byteOf(options, "bgColorR", 0), byteOf(options, "bgColorG", 0), byteOf(options, "bgColorB", 0));
    const Color3B start(byteOf(options, "bgStartColorR", 0), byteOf(options, "bgStartColorG", 0),
                        byteOf(options, "bgStartColorB", 0));
    const Color3B end(byteOf(options, "bgEndColorR", 0), byteOf(options, "bgEndColorG", 0),
                      byteOf(options, "bgEndColorB", 0));
    // The direction of the gradient; missing parts read 0.
    layout->setBackGroundColorVector(Vec2(floatOf(options, "vectorX"), floatOf(options, "vectorY")));
    // A missing opacity reads 0, which leaves the background colour fully transparent even when a
    // type is set.
    const int colorOpacity = intOf(options, "bgColorOpacity");
    const int colorType = intOf(options, "colorType");
    // Only the three known types; anything else draws no colour.
    layout->setBackGroundColorType(colorType == 1   ? Layout::BackGroundColorType::SOLID
                                   : colorType == 2 ? Layout::BackGroundColorType::GRADIENT
                                                    : Layout::BackGroundColorType::NONE);
    // The gradient pair and the single colour are both handed over, whichever type was chosen
    // above. The two calls are overloads told apart by their number of arguments.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(colorOpacity));

    const bool merged = boolOf(options, "useMergedTexture");
    layout->setBackGroundImage(imagePath(options, "backGroundImage", merged), resType(merged));
    // The insets belong to scale-9 drawing of the background picture and are skipped without it.
    if (scale9)
        layout->setBackGroundImageCapInsets(capInsets(options));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    // Applies the common, layout and colour properties, so only what is special to scrolling is
    // left to do here.
    setPropsForLayoutFromJsonDictionary(widget, options);
    auto* scrollView = static_cast<ScrollView*>(widget);
    scrollView->setInnerContainerSize(Size(floatOf(options, "innerWidth"), floatOf(options, "innerHeight")));
    // Read as a float and cut to an int, so 2.7 counts as 2. Only 0 to 3 are cast to the enum; 4
    // or -1 gives NONE.
    const int direction = truncated(floatOf(options, "direction"));
    scrollView->setDirection(direction >= 0 && direction <= 3 ? static_cast<ScrollView::Direction>(direction)
                                                              : ScrollView::Direction::NONE);
    scrollView->setBounceEnabled(boolOf(options, "bounceEnable"));
    // The layout method has already set these from the same options; setting them again gives the
    // same values.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace studio
