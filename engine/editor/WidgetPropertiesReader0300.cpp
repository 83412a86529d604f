/*
 * Turns a parsed layout, either a JSON document or a tree of binary nodes, into a tree of widgets,
 * with a matching pair of methods for the two forms. The outer method of a pair deals with the
 * top-level entries: sprite sheets, design size, widget tree and animation. The inner one recurses
 * through the nodes, settling a widget's own properties before it builds and attaches the
 * children. Both recursions share one depth counter, raised around the children and lowered again
 * before the method returns. The animation is handed on last, because it needs the finished root.
 */
#include "editor/WidgetPropertiesReader0300.h"

#include <cstring>

#include "base/Utils.h"
#include "editor/ActionManagerEx.h"
#include "editor/BinaryLoader.h"
#include "editor/DictionaryHelper.h"
#include "editor/GUIReader.h"
#include "editor/WidgetReaderProtocol.h"
#include "2d/SpriteFrameCache.h"
#include "ui/Widget.h"

using namespace kite;
using namespace kite::ui;

namespace studio {

namespace {

// A JSON text parsed on its own; a missing or unparsable text gives the null value.
void parseCustomProperty(rapidjson::Document& document, const char* text)
{
    // HasParseError below is asked only after a parse, so a null text goes straight to the null
    // value. A cut-off text such as {"a":1 ends as null too, and a custom parser has to cope with
    // that.
    if (text)
        document.Parse(text);
    if (!text || document.HasParseError())
        document.SetNull();
}

} // namespace

Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& document, const std::string& folder,
                                                 const char* fileName)
{
    // The folder is joined to sheet names by plain concatenation, so it has to end with its
    // separator: "ui/" and "a.plist" give "ui/a.plist".
    _filePath = folder;
    auto* helper = DictionaryHelper::getInstance();

    // Sheets go into the frame cache before the tree is read, since a widget that names a sheet
    // frame can find it only once the sheet is loaded.
    const int textureCount = helper->getArrayCount_json(document, "textures");
    for (int i = 0; i < textureCount; ++i) {
        const char* sheet = helper->getStringValueFromArray_json(document, "textures", i);
        if (sheet)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + sheet);
    }

    const float designWidth = helper->getFloatValue_json(document, "designWidth");
    const float designHeight = helper->getFloatValue_json(document, "designHeight");
    Widget* root = widgetFromJsonDictionary(helper->getSubDictionary_json(document, "widgetTree"));
    // Needs the root, so it runs after the tree is built, and before the animation is bound to
    // that root.
    storeDesignSizeAndSizeRoot(fileName, designWidth, designHeight, root);
    ActionManagerEx::getInstance()->initWithDictionary(fileName, helper->getSubDictionary_json(document, "animation"),
                                                       root);
    return root;
}

// Looks for a reader twice: first by the class name in the file, then by the type of the widget
// that was created. Only the second route also runs the custom parser, so a class with a reader of
// its own gets no custom callback.
Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& node)
{
    // Nodes nested past the limit come back as null, which keeps a very deep file from using up
    // the call stack.
    if (_depth >= kMaxDepth)
        return nullptr;
    auto* helper = DictionaryHelper::getInstance();
    const char* name = helper->getStringValue_json(node, "classname");
    const std::string className = name ? name : "";
    const rapidjson::Value& options = helper->getSubDictionary_json(node, "options");

    Widget* widget = createGUI(className);
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
        if (widget)
            setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        // A custom class without its own reader is read as the built-in type it was created as,
        // and its "customProperty" text then goes to the parser registered under its class name.
        WidgetReaderProtocol* typeReader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
        if (typeReader && widget) {
            setPropsForAllWidgetFromJsonDictionary(typeReader, widget, options);
            // The parsed document is destroyed at the end of this block, so a custom parser must
            // copy what it wants to keep.
            rapidjson::Document custom;
            parseCustomProperty(custom, helper->getStringValue_json(options, "customProperty"));
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, custom);
        }
    }

    // No return may be added between this and the matching decrement, or later siblings would
    // start too deep and be cut off early.
    ++_depth;
    const int childCount = helper->getArrayCount_json(node, "children");
    for (int i = 0; i < childCount; ++i) {
        // Children are built even when this node gave no widget, so attachChild can be called with
        // a null parent, and with a null child as well.
        Widget* child = widgetFromJsonDictionary(helper->getSubDictionary_json(node, "children", i));
        attachChild(widget, child);
    }
    --_depth;
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, Widget* widget,
                                                                        const rapidjson::Value& options)
{
    reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className,
                                                                              Widget* widget,
                                                                              const rapidjson::Value& customOptions)
{
    // The callback is a member function called on the registered object, so both must be found
    // under the class name; with one of them missing the widget keeps its built-in properties and
    // nothing else happens.
    GUIReader* guiReader = GUIReader::getInstance();
    Ref* object = guiReader->getCustomObject(className);
    GUIReader::SEL_ParseEvent parser = guiReader->getCustomParser(className);
    if (object && parser)
        (object->*parser)(className, widget, customOptions);
}

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(BinaryLoader* loader, stExpBinNode* rootNode,
                                                           const char* fileName)
{
    float designWidth = 0;
    float designHeight = 0;
    Widget* root = nullptr;
    stExpBinNode* animation = nullptr;

    const int count = rootNode->GetChildNum();
    stExpBinNode* children = rootNode->GetChildArray(loader);
    // Entries take effect in stored order, unlike the JSON form, which looks them up by key.
    // Sheets therefore have to stand before the tree that uses their frames.
    for (int i = 0; children && i < count; ++i) {
        stExpBinNode* child = &children[i];
        const char* key = child->GetName(loader);
        if (std::strcmp(key, "textures") == 0) {
            // Container layouts name their sheets as written, not below the file's folder.
            stExpBinNode* sheets = child->GetChildArray(loader);
            for (int j = 0; sheets && j < child->GetChildNum(); ++j)
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheets[j].GetValue(loader));
        } else if (std::strcmp(key, "designWidth") == 0) {
            designWidth = static_cast<float>(utils::atof(child->GetValue(loader)));
        } else if (std::strcmp(key, "designHeight") == 0) {
            designHeight = static_cast<float>(utils::atof(child->GetValue(loader)));
        } else if (std::strcmp(key, "widgetTree") == 0) {
            // The design size counts only when it came before the tree.
            if (child->GetType(loader) == rapidjson::kObjectType)
                root = widgetFromBinary(loader, child);
            // Runs for a tree entry of the wrong type as well, with the root still null.
            storeDesignSizeAndSizeRoot(fileName, designWidth, designHeight, root);
        } else if (std::strcmp(key, "animation") == 0 && !animation) {
            // The first animation entry counts; later ones are passed over.
            animation = child;
        }
    }
    // Handed on after the walk: the actions look their widgets up in the finished tree.
    if (animation)
        ActionManagerEx::getInstance()->initWithBinary(fileName, root, loader, animation);
    return root;
}

// The entries of a node may come in any order, so the walk just creates the widget and notes where
// the options and children are. Both are handled afterwards, when the class name is known.
Widget* WidgetPropertiesReader0300::widgetFromBinary(BinaryLoader* loader, stExpBinNode* node)
{
    if (_depth >= kMaxDepth)
        return nullptr;
    Widget* widget = nullptr;
    std::string className;
    stExpBinNode* childrenNode = nullptr;
    stExpBinNode* optionsNode = nullptr;

    const int count = node->GetChildNum();
    stExpBinNode* entries = node->GetChildArray(loader);
    for (int i = 0; entries && i < count; ++i) {
        stExpBinNode* entry = &entries[i];
        const char* key = entry->GetName(loader);
        if (std::strcmp(key, "classname") == 0) {
            const char* value = entry->GetValue(loader);
            // An empty class name creates nothing, and the widget stays null unless another entry
            // names a class.
            if (*value) {
                className = value;
                widget = createGUI(className);
            }
        } else if (std::strcmp(key, "children") == 0) {
            childrenNode = entry;
        } else if (std::strcmp(key, "options") == 0) {
            optionsNode = entry;
        }
    }

    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
        if (widget && optionsNode)
            setPropsForAllWidgetFromBinary(reader, widget, loader, optionsNode);
    } else {
        WidgetReaderProtocol* typeReader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
        // Without an options entry neither the properties nor the custom parser are run.
        if (typeReader && widget && optionsNode) {
            setPropsForAllWidgetFromBinary(typeReader, widget, loader, optionsNode);
            const char* customText = nullptr;
            stExpBinNode* options = optionsNode->GetChildArray(loader);
            // The first "customProperty" entry is taken. If there is none the text stays null, and
            // the parser receives the null value.
            for (int i = 0; options && i < optionsNode->GetChildNum(); ++i) {
                if (std::strcmp(options[i].GetName(loader), "customProperty") == 0) {
                    customText = options[i].GetValue(loader);
                    break;
                }
            }
            rapidjson::Document custom;
            parseCustomProperty(custom, customText);
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, custom);
        }
    }

    if (childrenNode && childrenNode->GetType(loader) == rapidjson::kArrayType) {
        ++_depth;
        stExpBinNode* elements = childrenNode->GetChildArray(loader);
        for (int i = 0; elements && i < childrenNode->GetChildNum(); ++i) {
            // Elements that are not objects, such as a bare string in the array, are skipped
            // before they can be read as widgets.
            if (elements[i].GetType(loader) != rapidjson::kObjectType)
                continue;
            attachChild(widget, widgetFromBinary(loader, &elements[i]));
        }
        --_depth;
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                                BinaryLoader* loader, stExpBinNode* optionsNode)
{
    reader->setPropsFromBinary(widget, loader, optionsNode);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromBinary(const std::string&, Widget*, BinaryLoader*,
                                                                      stExpBinNode*)
{
}

} // namespace studio
