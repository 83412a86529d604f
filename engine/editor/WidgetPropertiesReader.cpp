/*
 * Holds what the layout format readers share: mapping editor class names to widget and reader
 * classes, creating both through the object factory, and attaching built children to their
 * parents. Names pass through getGUIClassName first, so that old and current spellings reach the
 * same class. Attaching depends on the parent's type and shifts positions by the parent's anchor,
 * so the parent's size and anchor must be set by then.
 */
#include "editor/WidgetPropertiesReader.h"

#include "base/ObjectFactory.h"
#include "editor/DictionaryHelper.h"
#include "editor/GUIReader.h"
#include "editor/WidgetReaderProtocol.h"
#include "runtime/Director.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace kite;
using namespace kite::ui;

namespace studio {

std::string WidgetPropertiesReader::getGUIClassName(const std::string& name)
{
    if (name == "Panel")
        return "Layout";
    if (name == "TextArea" || name == "Label")
        return "Text";
    if (name == "TextButton")
        return "Button";
    if (name == "LabelAtlas")
        return "TextAtlas";
    if (name == "LabelBMFont")
        return "TextBMFont";
    // Names without an older spelling are passed on as they are, "Button" for one.
    return name;
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& className)
{
    // Maps before adding the suffix: "Panel" becomes "Layout" and then "LayoutReader".
    return getGUIClassName(className) + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget)
{
    if (!widget)
        return "";
    // Subclasses before their bases: a list view is a scroll view, a scroll view a layout.
    if (dynamic_cast<Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget))
        return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget))
        return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget))
        return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget))
        return "LayoutReader";
    return "WidgetReader";
}

Widget* WidgetPropertiesReader::createGUI(const std::string& className)
{
    Ref* object = ObjectFactory::getInstance()->createObject(getGUIClassName(className));
    // Null when the object made is no widget, so callers have to check the result.
    return dynamic_cast<Widget*>(object);
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& className)
{
    Ref* object = ObjectFactory::getInstance()->createObject(className);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

void WidgetPropertiesReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options)
{
    auto* helper = DictionaryHelper::getInstance();
    const bool hasX = helper->checkObjectExist_json(options, "anchorPointX");
    const bool hasY = helper->checkObjectExist_json(options, "anchorPointY");
    if (!hasX && !hasY)
        return;
    // Starts from the present anchor so that an axis missing from the options keeps its value:
    // with only anchorPointX 0.5, an anchor of (0, 1) becomes (0.5, 1).
    Vec2 anchor = widget->getAnchorPoint();
    if (hasX)
        anchor.x = helper->getFloatValue_json(options, "anchorPointX");
    if (hasY)
        anchor.y = helper->getFloatValue_json(options, "anchorPointY");
    widget->setAnchorPoint(anchor);
}

void WidgetPropertiesReader::attachChild(Widget* parent, Widget* child)
{
    if (!parent || !child)
        return;
    // Page and list views take children through their own calls and return early, so pages and
    // items get no anchor shift. Testing them later would let the general path below handle them.
    if (auto* pageView = dynamic_cast<PageView*>(parent)) {
        // Only a layout can be a page; anything else stays unattached.
        if (auto* page = dynamic_cast<Layout*>(child))
            pageView->addPage(page);
        return;
    }
    if (auto* listView = dynamic_cast<ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    // Editors store child positions from the parent's anchor; the engine counts from its corner.
    if (dynamic_cast<Layout*>(parent) && child->getPositionType() == Widget::PositionType::PERCENT) {
        // With a parent anchor of (0.5, 0.5), a child at (-0.2, 0.1) moves to (0.3, 0.6).
        child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
    }
    // The same shift in points, for parents of every type: a 200 by 100 parent anchored at its
    // middle adds (100, 50), so (-20, 10) becomes (80, 60).
    child->setPosition(child->getPosition() + parent->getAnchorPointInPoints());
    parent->addChild(child);
}

void WidgetPropertiesReader::storeDesignSizeAndSizeRoot(const char* fileName, float designWidth, float designHeight,
                                                        Widget* root)
{
    // One missing or non-positive side is enough to store the window size instead of the file's.
    if (designWidth <= 0 || designHeight <= 0)
        GUIReader::getInstance()->storeFileDesignSize(fileName, Director::getInstance()->getWinSize());
    else
        GUIReader::getInstance()->storeFileDesignSize(fileName, Size(designWidth, designHeight));

    // Only a layout root with both sides 0 takes the design size: at 960 by 640 a root of 0 by 0
    // grows to that, while one of 960 by 0 stays. A null root fails the cast and is left alone.
    if (dynamic_cast<Layout*>(root) && root->getContentSize().width == 0 && root->getContentSize().height == 0)
        root->setContentSize(Size(designWidth, designHeight));
}

} // namespace studio
