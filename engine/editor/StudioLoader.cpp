/*
 * Builds node trees from files, choosing the format by extension: "csb" is a FlatBuffers buffer,
 * "json" and "ExportJson" are JSON text. The binary route checks the whole buffer first, then
 * creates nodes depth-first through readers found by class name, while the JSON route looks up a
 * loader function per class name in maps filled by init. Both can embed other files, and they
 * share the list of files being loaded, which stops cycles and excessive nesting. Timelines go
 * through the action timeline cache. The loader is one shared object, and its stacks and counters
 * must be balanced when a load ends.
 */
#include "editor/StudioLoader.h"

#include <algorithm>

#include <flatbuffers/flatbuffers.h>

#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "editor/ComAudio.h"
#include "editor/DictionaryHelper.h"
#include "editor/GUIReader.h"
#include "editor/NodeOptions_generated.h"
#include "editor/ComAudioReader.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/NodeTree_generated.h"
#include "editor/ProjectNodeReader.h"
#include "editor/WidgetCallBackHandlerProtocol.h"
#include "editor/WidgetPropertiesReader0300.h"
#include "editor/WidgetReaderProtocol.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "editor/timeline/ActionTimelineData.h"
#include "platform/FileUtils.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Widget.h"

namespace nt = kite::nodetree;
using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;

namespace kite {

namespace {

// Created on first use by getInstance and deleted by destroyInstance, which resets it to null so
// that a later call can make a fresh loader.
StudioLoader* s_sharedLoader = nullptr;

// The text after the last dot, or the whole name when it has none.
std::string extensionOf(const std::string& fileName)
{
    // "ui/menu.v2.csb" gives "csb". A name without a dot is returned whole, so a file called just
    // "csb" is also taken as binary.
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

studio::DictionaryHelper* json()
{
    return studio::DictionaryHelper::getInstance();
}

// The classes a JSON node tree names widgets by; loadWidget makes each of them.
const char* const kWidgetClasses[] = {"Panel",       "Button",     "CheckBox", "ImageView",  "TextAtlas", "LabelAtlas",
                                      "LabelBMFont", "TextBMFont", "Text",     "LoadingBar", "TextField", "Slider",
                                      "Layout",      "ScrollView", "ListView", "PageView",   "Widget",    "Label"};

// The options are raw bytes whose real table type depends on the node's class, so callers must
// cast the result to the options type of that class and no other.
const flatbuffers::Table* optionsData(const nt::NodeTree* nodeTree)
{
    return reinterpret_cast<const flatbuffers::Table*>(nodeTree->options()->data());
}

} // namespace

StudioLoader* StudioLoader::getInstance()
{
    if (!s_sharedLoader) {
        s_sharedLoader = new StudioLoader();
        s_sharedLoader->init();
    }
    return s_sharedLoader;
}

// Also drops the timeline cache. Must not be called from inside a load, because the running
// functions still use the loader's members.
void StudioLoader::destroyInstance()
{
    delete s_sharedLoader;
    s_sharedLoader = nullptr;
    ActionTimelineCache::destroyInstance();
}

// The readers register their names themselves when the program starts, before anything can ask
// for them, so there is nothing left for the loader to register.
StudioLoader::StudioLoader() = default;

StudioLoader::~StudioLoader() = default;

// The extension is compared case-sensitively, so "CSB" is not recognised and gives null, as does
// an unknown extension.
Node* StudioLoader::createNode(const std::string& fileName)
{
    const std::string extension = extensionOf(fileName);
    if (extension == "csb")
        return getInstance()->createNodeWithFlatBuffersFile(fileName);
    if (extension == "json" || extension == "ExportJson")
        return getInstance()->createNodeFromJson(fileName);
    return nullptr;
}

// The per-node callback exists for the binary format alone; a JSON name gives null here even
// though the other overload would load it.
Node* StudioLoader::createNode(const std::string& fileName, const NodeLoadCallback& callback)
{
    if (extensionOf(fileName) == "csb")
        return getInstance()->createNodeWithFlatBuffersFile(fileName, callback);
    return nullptr;
}

// Uses the same extension rules as createNode, but asks the timeline cache for an action instead
// of building nodes.
ActionTimeline* StudioLoader::createTimeline(const std::string& fileName)
{
    const std::string extension = extensionOf(fileName);
    if (extension == "csb")
        return ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile(fileName);
    if (extension == "json" || extension == "ExportJson")
        return ActionTimelineCache::getInstance()->createActionFromJson(fileName);
    return nullptr;
}

Node* StudioLoader::createNodeWithFlatBuffersFile(const std::string& fileName)
{
    return createNodeWithFlatBuffersFile(fileName, nullptr);
}

Node* StudioLoader::createNodeWithFlatBuffersFile(const std::string& fileName, const NodeLoadCallback& callback)
{
    Node* root = nodeWithFlatBuffersFile(fileName, callback);
    // The file's own handler served its descendants; the enclosing one serves what follows.
    if (dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(root)) {
        // A handler root pushed itself in nodeWithFlatBuffers. If file A has handler root H and
        // embeds file B with handler root K, the stack is H, K while B is built; popping K makes H
        // current again for the rest of A.
        if (!_callbackHandlerStack.empty())
            _callbackHandlerStack.popBack();
        _currentCallbackHandler =
            _callbackHandlerStack.empty() ? nullptr : _callbackHandlerStack.at(_callbackHandlerStack.size() - 1);
    }
    return root;
}

// Reads, checks and builds one file. Every failure returns before enterFile, so the list of files
// being loaded is unchanged by a file that is rejected.
Node* StudioLoader::nodeWithFlatBuffersFile(const std::string& fileName, const NodeLoadCallback& callback)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // The tables and strings used below point into this buffer, so it must stay alive until the
    // node tree has been built.
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() <= 0) {
        log("node tree: %s: cannot read the file", fileName.c_str());
        return nullptr;
    }

    // Tables are read in place without further checks, so the whole buffer and every node's
    // options are checked first: a bad file builds nothing at all.
    flatbuffers::Verifier verifier(data.getBytes(), static_cast<size_t>(data.getSize()));
    if (!nt::VerifyStudioParseBinaryBuffer(verifier)) {
        log("node tree: %s: not a sound node-tree buffer", fileName.c_str());
        return nullptr;
    }
    const nt::StudioParseBinary* parse = nt::GetStudioParseBinary(data.getBytes());
    // The buffer check sees the options just as bytes; this second pass checks those bytes against
    // the table type that each node's class expects.
    if (!verifyNodeTree(verifier, parse->nodeTree())) {
        log("node tree: %s: a node's options do not fit its class", fileName.c_str());
        return nullptr;
    }

    // Sprite sheets go into the cache before any node is built, because readers look frames up
    // there by name.
    for (const flatbuffers::String* plist : *parse->textures())
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist->str());

    // The path is listed while the nodes are built, which is when embedded files are opened and
    // canNestFile consults the list.
    enterFile(fullPath);
    Node* root = nodeWithFlatBuffers(parse->nodeTree(), callback);
    leaveFile();
    return root;
}

// A custom class name takes precedence over the plain one. The mapped name plus "Reader" is the
// factory key, so a name mapped to "Slider" asks for "SliderReader". The result is null when the
// factory makes nothing or the object is not a node reader.
studio::NodeReaderProtocol* StudioLoader::readerFor(const nt::NodeTree* nodeTree) const
{
    const std::string& custom = nodeTree->customClassName()->str();
    const std::string name = custom.empty() ? nodeTree->classname()->str() : custom;
    Ref* object = ObjectFactory::getInstance()->createObject(getGUIClassName(name) + "Reader");
    return dynamic_cast<studio::NodeReaderProtocol*>(object);
}

// The branches must match those of nodeWithFlatBuffers: options are cast there without a test, so
// a class handled in one and not in the other would be read as a type that was never checked.
bool StudioLoader::verifyNodeTree(flatbuffers::Verifier& verifier, const nt::NodeTree* nodeTree) const
{
    const std::string& classname = nodeTree->classname()->str();
    // A project node's nested file is checked on its own when it is loaded.
    if (classname == "ProjectNode") {
        if (!studio::ProjectNodeReader::getInstance()->verifyOptions(verifier, optionsData(nodeTree)))
            return false;
    } else if (classname == "SimpleAudio") {
        if (!studio::ComAudioReader::getInstance()->verifyOptions(verifier, optionsData(nodeTree)))
            return false;
    } else {
        studio::NodeReaderProtocol* reader = readerFor(nodeTree);
        // A node without a reader is skipped with its subtree: nothing of it is read.
        if (!reader)
            return true;
        if (!reader->verifyOptions(verifier, optionsData(nodeTree)))
            return false;
    }
    // The buffer's check bounds the nesting, so this recursion is bounded too.
    for (const nt::NodeTree* child : *nodeTree->children()) {
        if (!verifyNodeTree(verifier, child))
            return false;
    }
    return true;
}

// Builds a node, then its children, and returns null if the class has no reader, in which case the
// children are not visited. The callback runs for a child after that child's own descendants are
// complete; the topmost node gets no call.
Node* StudioLoader::nodeWithFlatBuffers(const nt::NodeTree* nodeTree, const NodeLoadCallback& callback)
{
    Node* node = nullptr;
    const std::string& classname = nodeTree->classname()->str();
    if (classname == "ProjectNode") {
        const auto* project = reinterpret_cast<const nt::ProjectNodeOptions*>(optionsData(nodeTree));
        const std::string file = project->fileName()->str();
        // Stays null unless the embedded file yields a root, so a placeholder node has no timeline
        // to run.
        ActionTimeline* timeline = nullptr;
        // A file that leads back to one being loaded, or nests too deep, loads as a missing one.
        if (!file.empty() && FileUtils::getInstance()->isFileExist(file) && canNestFile(file)) {
            // Goes through the method that also restores the callback handler, so handlers found
            // inside the embedded file do not serve the nodes after it.
            node = createNodeWithFlatBuffersFile(file, callback);
            if (node)
                timeline = ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile(file);
        }
        // A plain node stands in for the embedded root, so the entry's own properties and children
        // still have somewhere to go.
        if (!node)
            node = Node::create();
        finishProjectNode(node, project, timeline);
    } else if (classname == "SimpleAudio") {
        node = Node::create();
        studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
        // If the component cannot be made the node remains as a plain one, without the audio
        // properties.
        if (studio::ComAudio* audio = reader->createComAudioWithFlatBuffers(optionsData(nodeTree))) {
            node->addComponent(audio);
            reader->setPropsWithFlatBuffers(node, optionsData(nodeTree));
        }
    } else if (studio::NodeReaderProtocol* reader = readerFor(nodeTree)) {
        node = reader->createNodeWithFlatBuffers(optionsData(nodeTree));
        // Binding comes before the node can become the current handler, so a widget that is itself
        // a handler gets its own callback from the enclosing handler, and its descendants get
        // theirs from it.
        if (auto* widget = dynamic_cast<ui::Widget*>(node))
            bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _currentCallbackHandler);
        if (dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(node)) {
            _callbackHandlerStack.pushBack(node);
            _currentCallbackHandler = node;
        }
    }
    if (!node)
        return nullptr;

    // A child that could not be built is left out while its siblings are still added.
    for (const nt::NodeTree* childTree : *nodeTree->children()) {
        Node* child = nodeWithFlatBuffers(childTree, callback);
        if (!child)
            continue;
        attachChild(node, child);
        if (callback)
            callback(child);
    }
    return node;
}

void StudioLoader::finishProjectNode(Node* node, const nt::ProjectNodeOptions* options, ActionTimeline* timeline)
{
    studio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options));
    // The timeline is started and then held at frame 0, so the embedded tree shows its first frame
    // and does not play until told to. The stored speed is set beforehand.
    if (timeline) {
        timeline->setTimeSpeed(options->innerActionSpeed());
        node->runAction(timeline);
        timeline->gotoFrameAndPause(0);
    }
}

// Page views take just layouts and list views just widgets; another child is refused with false
// and stays unattached. The page view test comes first, so a page view that were also a list view
// would still receive pages.
bool StudioLoader::attachChild(Node* parent, Node* child)
{
    if (auto* pageView = dynamic_cast<ui::PageView*>(parent)) {
        auto* page = dynamic_cast<ui::Layout*>(child);
        if (page)
            pageView->addPage(page);
        return page != nullptr;
    }
    if (auto* listView = dynamic_cast<ui::ListView*>(parent)) {
        auto* item = dynamic_cast<ui::Widget*>(child);
        if (item)
            listView->pushBackCustomItem(item);
        return item != nullptr;
    }
    parent->addChild(child);
    return true;
}

// Asks the handler for a function by name and registers it on the widget. The result is true if a
// function was found; a null handler, one without the protocol, an empty or unknown type, or an
// unknown name changes nothing and gives false.
bool StudioLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                                Node* handler)
{
    auto* protocol = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
    if (!protocol || !sender)
        return false;
    if (callbackType == "Click") {
        ui::Widget::ClickCallback function = protocol->clickCallbackByName(callbackName);
        if (function)
            sender->addClickEventListener(function);
        return static_cast<bool>(function);
    }
    if (callbackType == "Touch") {
        ui::Widget::TouchCallback function = protocol->touchCallbackByName(callbackName);
        if (function)
            sender->addTouchEventListener(function);
        return static_cast<bool>(function);
    }
    if (callbackType == "Event") {
        ui::Widget::StudioEventCallback function = protocol->eventCallbackByName(callbackName);
        if (function)
            sender->addStudioEventListener(function);
        return static_cast<bool>(function);
    }
    return false;
}

std::string StudioLoader::getGUIClassName(const std::string& name) const
{
    return studio::WidgetPropertiesReader::getGUIClassName(name);
}

std::string StudioLoader::getWidgetReaderClassName(ui::Widget* widget) const
{
    return studio::WidgetPropertiesReader::getWidgetReaderClassName(widget);
}

bool StudioLoader::canNestFile(const std::string& fileName) const
{
    // The list holds full paths, so the name is resolved first; otherwise two spellings of one
    // file would not match. If A embeds B and B embeds A, the list is A, B when A is found again.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (std::find(_filesLoading.begin(), _filesLoading.end(), fullPath) != _filesLoading.end()) {
        log("node tree: %s: leads back to a file being loaded; left empty", fileName.c_str());
        return false;
    }
    // The list includes the outermost file, so the limit is on files open at the same time, not on
    // how many a tree embeds in total.
    if (static_cast<int>(_filesLoading.size()) >= kMaxNestedFiles) {
        log("node tree: %s: files nest deeper than %d; left empty", fileName.c_str(), kMaxNestedFiles);
        return false;
    }
    return true;
}

// Each call needs its leaveFile, in strict nesting order, because leaving removes the last entry
// without looking at its name.
void StudioLoader::enterFile(const std::string& fullPath)
{
    _filesLoading.push_back(fullPath);
}

void StudioLoader::leaveFile()
{
    _filesLoading.pop_back();
}

// ---- JSON node trees ----

void StudioLoader::init()
{
    using namespace std::placeholders;
    // The bound functions hold this loader's address, so the maps must not be used after it is
    // gone.
    const std::pair<const char*, NodeLoader> nodeLoaders[] = {
        {"Node", std::bind(&StudioLoader::loadSimpleNode, this, _1)},
        {"SubGraph", std::bind(&StudioLoader::loadSubGraph, this, _1)},
        {"Sprite", std::bind(&StudioLoader::loadSprite, this, _1)},
        {"Particle", std::bind(&StudioLoader::loadParticle, this, _1)},
        {"TMXTiledMap", std::bind(&StudioLoader::loadTMXTiledMap, this, _1)},
    };
    for (const auto& [name, loader] : nodeLoaders)
        _nodeLoaders.emplace(name, loader);
    // All widget names lead to loadWidget, which tells them apart by reading "classname" from the
    // options again.
    for (const char* name : kWidgetClasses)
        _nodeLoaders.emplace(name, std::bind(&StudioLoader::loadWidget, this, _1));
    // Components have a map of their own, because they are attached to a node and do not become
    // children in the tree.
    _componentLoaders.emplace("ComAudio", std::bind(&StudioLoader::loadComAudio, this, _1));
}

// Takes the folder with its trailing slash, so "ui/main.json" gives "ui/" and "main.json" gives an
// empty folder. It prefixes picture paths later, unless path recording is off, when names are used
// as they stand.
Node* StudioLoader::createNodeFromJson(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    _jsonPath = _recordJsonPath ? folder : std::string();
    studio::GUIReader::getInstance()->setFilePath(_jsonPath);
    return loadNodeWithFile(fileName);
}

// The text is read once and used twice: first for the nodes, then by the timeline cache, which
// stores the animation under the file name as given.
Node* StudioLoader::loadNodeWithFile(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    const std::string content = files->getStringFromFile(fullPath);
    enterFile(fullPath);
    Node* root = loadNodeWithContent(content);
    leaveFile();
    ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content);
    return root;
}

Node* StudioLoader::loadNodeWithContent(const std::string& content)
{
    rapidjson::Document document;
    document.Parse(content.c_str());
    // After a failed parse the document is made null, so the lookups below work on a plain null
    // value instead of what the parse left behind.
    if (document.HasParseError())
        document.SetNull();

    // Must be set before loadNode, which uses it to decide how child widgets are placed.
    _fileKiteVersion = json()->getStringValue_json(document, "kiteVersion", "");
    const int textures = json()->getArrayCount_json(document, "textures");
    for (int i = 0; i < textures; ++i) {
        // The two arrays are parallel: entry i of "textures" is the sheet and entry i of
        // "texturesPng" its picture. A pair with either half missing is skipped.
        const char* plist = json()->getStringValueFromArray_json(document, "textures", i);
        const char* png = json()->getStringValueFromArray_json(document, "texturesPng", i);
        if (plist && png)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_jsonPath + plist, _jsonPath + png);
    }
    return loadNode(json()->getSubDictionary_json(document, "nodeTree"));
}

// Creates one node with its components and children. A missing or unknown class name, or a loader
// that returns null, drops the entry together with its whole subtree.
Node* StudioLoader::loadNode(const rapidjson::Value& description)
{
    const char* classname = json()->getStringValue_json(description, "classname");
    if (!classname)
        return nullptr;
    auto loader = _nodeLoaders.find(classname);
    if (loader == _nodeLoaders.end())
        return nullptr;
    // Components are listed inside the options, but children sit beside them in the description
    // itself.
    const rapidjson::Value& options = json()->getSubDictionary_json(description, "options");
    Node* node = loader->second(options);
    if (!node)
        return nullptr;

    const int components = json()->getArrayCount_json(options, "components");
    for (int i = 0; i < components; ++i) {
        if (Component* component = loadComponent(json()->getDictionaryFromArray_json(options, "components", i)))
            node->addComponent(component);
    }

    const int children = json()->getArrayCount_json(description, "children");
    // The depth is 0 at the outermost root. A node at the limit is kept and loses its children;
    // testing the child count first avoids a log line for leaves. Embedded JSON files continue the
    // same count, since the counter belongs to the loader.
    if (children > 0 && _jsonDepth >= kMaxJsonDepth) {
        log("node tree: nodes nest deeper than %d; the deeper ones are left out", kMaxJsonDepth);
        return node;
    }
    // Raised for the children alone and lowered after the loop. The loop must not return early, or
    // later loads would start too deep.
    ++_jsonDepth;
    for (int i = 0; i < children; ++i) {
        Node* child = loadNode(json()->getDictionaryFromArray_json(description, "children", i));
        if (!child)
            continue;
        // Page and list views receive children through their own calls, so the anchor correction
        // below does not apply to them.
        if (dynamic_cast<ui::PageView*>(node) || dynamic_cast<ui::ListView*>(node)) {
            attachChild(node, child);
            continue;
        }
        auto* childWidget = dynamic_cast<ui::Widget*>(child);
        auto* parentWidget = dynamic_cast<ui::Widget*>(node);
        // Files of older editors placed widgets relative to their parent's anchor point.
        if (_fileKiteVersion != "3.x" && childWidget && parentWidget && !dynamic_cast<ui::Layout*>(node)) {
            const Vec2 anchor = parentWidget->getAnchorPoint();
            // Percent positions are corrected as fractions: with the parent's anchor at 0.5, a
            // child at 0.1 moves to 0.6. The position in points is then shifted as well.
            if (childWidget->getPositionType() == ui::Widget::PositionType::PERCENT) {
                childWidget->setPositionPercent(childWidget->getPositionPercent() + anchor);
                const Vec2 inPoints = parentWidget->getAnchorPointInPoints();
                childWidget->setPosition(
                    Vec2(childWidget->getPositionX() + inPoints.x, childWidget->getPositionY() + inPoints.y));
            } else {
                // For a parent of 200 by 100 with anchor (0.5, 0.5) the shift is (100, 50), so a
                // child at (-20, 10) ends at (80, 60).
                const Size size = parentWidget->getContentSize();
                childWidget->setPosition(Vec2(childWidget->getPositionX() + size.width * anchor.x,
                                              childWidget->getPositionY() + size.height * anchor.y));
            }
        }
        node->addChild(child);
    }
    --_jsonDepth;
    return node;
}

// Returns null for a missing or unregistered type, and loadNode then adds nothing for that entry.
Component* StudioLoader::loadComponent(const rapidjson::Value& description)
{
    const char* type = json()->getStringValue_json(description, "componentType");
    if (!type)
        return nullptr;
    auto loader = _componentLoaders.find(type);
    return loader == _componentLoaders.end() ? nullptr : loader->second(description);
}

// Writes most values just when they differ from the default, so what the node already has
// survives: a sprite keeps the size of its picture if the entry gives no width or height. Tag and
// action data are set regardless.
void StudioLoader::initNode(Node* node, const rapidjson::Value& options)
{
    studio::DictionaryHelper* helper = json();
    const float x = helper->getFloatValue_json(options, "x");
    const float y = helper->getFloatValue_json(options, "y");
    // Position is written as a pair, so x 0 with y 30 still sets both coordinates.
    if (x != 0 || y != 0)
        node->setPosition(Vec2(x, y));
    const float scaleX = helper->getFloatValue_json(options, "scaleX", 1);
    if (scaleX != 1)
        node->setScaleX(scaleX);
    const float scaleY = helper->getFloatValue_json(options, "scaleY", 1);
    if (scaleY != 1)
        node->setScaleY(scaleY);
    const float rotation = helper->getFloatValue_json(options, "rotation");
    if (rotation != 0)
        node->setRotation(rotation);
    const float rotationSkewX = helper->getFloatValue_json(options, "rotationSkewX");
    if (rotationSkewX != 0)
        node->setRotationSkewX(rotationSkewX);
    const float rotationSkewY = helper->getFloatValue_json(options, "rotationSkewY");
    if (rotationSkewY != 0)
        node->setRotationSkewY(rotationSkewY);
    const float skewX = helper->getFloatValue_json(options, "skewX");
    if (skewX != 0)
        node->setSkewX(skewX);
    const float skewY = helper->getFloatValue_json(options, "skewY");
    if (skewY != 0)
        node->setSkewY(skewY);
    // The anchor falls back to the centre, 0.5 in both directions, and is left alone when both
    // values equal that.
    const float anchorX = helper->getFloatValue_json(options, "anchorPointX", 0.5f);
    const float anchorY = helper->getFloatValue_json(options, "anchorPointY", 0.5f);
    if (anchorX != 0.5f || anchorY != 0.5f)
        node->setAnchorPoint(Vec2(anchorX, anchorY));
    const float width = helper->getFloatValue_json(options, "width");
    const float height = helper->getFloatValue_json(options, "height");
    // One non-zero side is enough to replace the whole size: width 100 without a height gives 100
    // by 0.
    if (width != 0 || height != 0)
        node->setContentSize(Size(width, height));
    const int zOrder = helper->getIntValue_json(options, "ZOrder");
    if (zOrder != 0)
        node->setLocalZOrder(zOrder);
    if (!helper->getBooleanValue_json(options, "visible"))
        node->setVisible(false);
    const int opacity = helper->getIntValue_json(options, "opacity", 255);
    // The value should lie between 0 and 255, as the cast keeps the low eight bits.
    if (opacity != 255)
        node->setOpacity(static_cast<uint8_t>(opacity));
    const int red = helper->getIntValue_json(options, "colorR", 255);
    const int green = helper->getIntValue_json(options, "colorG", 255);
    const int blue = helper->getIntValue_json(options, "colorB", 255);
    if (red != 255 || green != 255 || blue != 255)
        node->setColor(Color3B(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
    node->setTag(helper->getIntValue_json(options, "tag"));
    // Replaces any user object the node had. For an embedded file this means the root carries the
    // action tag of the embedding entry, not its own.
    node->setUserObject(studio::timeline::ActionTimelineData::create(helper->getIntValue_json(options, "actionTag")));
}

Node* StudioLoader::loadSimpleNode(const rapidjson::Value& options)
{
    Node* node = Node::create();
    initNode(node, options);
    return node;
}

// Embeds another file of either format, because createNode picks by extension. If there is no
// name, the nesting is refused or loading fails, an empty node takes its place, and the entry's
// own properties are applied in each case.
Node* StudioLoader::loadSubGraph(const rapidjson::Value& options)
{
    const char* fileName = json()->getStringValue_json(options, "fileName");
    Node* node = nullptr;
    if (fileName && *fileName && canNestFile(fileName))
        node = createNode(fileName);
    if (!node)
        node = Node::create();
    initNode(node, options);
    return node;
}

Node* StudioLoader::loadSprite(const rapidjson::Value& options)
{
    const char* fileName = json()->getStringValue_json(options, "fileName");
    Sprite* sprite = nullptr;
    if (fileName) {
        // The name is tried as a loaded frame first, without the folder. Just when no such frame
        // exists is it taken as a picture file under the JSON file's folder.
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(_jsonPath + fileName);
    }
    // A picture that cannot be loaded gives an empty sprite, so the node's children and placement
    // are kept.
    if (!sprite)
        sprite = Sprite::create();
    initNode(sprite, options);
    if (json()->getBooleanValue_json(options, "flipX"))
        sprite->setFlippedX(true);
    if (json()->getBooleanValue_json(options, "flipY"))
        sprite->setFlippedY(true);
    return sprite;
}

Node* StudioLoader::loadParticle(const rapidjson::Value& options)
{
    const char* plist = json()->getStringValue_json(options, "plistFile", "");
    const int total = json()->getIntValue_json(options, "particleNum");
    ParticleSystemQuad* particles = ParticleSystemQuad::create(plist);
    // There is no placeholder here: null makes loadNode drop the entry and its children.
    if (!particles)
        return nullptr;
    // Applied after creation, so the entry's particle count replaces the one the plist brought.
    particles->setTotalParticles(total);
    initNode(particles, options);
    return particles;
}

Node* StudioLoader::loadTMXTiledMap(const rapidjson::Value& options)
{
    const char* tmxFile = json()->getStringValue_json(options, "tmxFile");
    const char* tmxString = json()->getStringValue_json(options, "tmxString");
    const char* resourcePath = json()->getStringValue_json(options, "resourcePath");
    // A map file wins over inline XML. The inline form needs the resource path too, and without a
    // usable pair the result is null and the entry is dropped.
    if (tmxFile && *tmxFile)
        return TMXTiledMap::create(tmxFile);
    if (tmxString && *tmxString && resourcePath && *resourcePath)
        return TMXTiledMap::createWithXML(tmxString, resourcePath);
    return nullptr;
}

// Uses the class name from the options, not the one that selected this loader. A widget class of
// the game's own therefore needs a name from kWidgetClasses on the node and its own name in the
// options.
Node* StudioLoader::loadWidget(const rapidjson::Value& options)
{
    const char* classname = json()->getStringValue_json(options, "classname");
    if (!classname)
        return nullptr;
    ObjectFactory* factory = ObjectFactory::getInstance();
    std::unique_ptr<studio::WidgetPropertiesReader0300> properties(new studio::WidgetPropertiesReader0300());
    ui::Widget* widget = nullptr;
    studio::WidgetReaderProtocol* reader = nullptr;
    if (isWidget(classname)) {
        // Names are mapped before the lookup, and the reader's key is built from the mapped name,
        // so widget and reader belong together. If either is missing the entry is dropped.
        const std::string name = getGUIClassName(classname);
        widget = dynamic_cast<ui::Widget*>(factory->createObject(name));
        reader = dynamic_cast<studio::WidgetReaderProtocol*>(factory->createObject(name + "Reader"));
        if (!widget || !reader)
            return nullptr;
        properties->setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        // Else a widget class the game registered itself, made once here.
        widget = dynamic_cast<ui::Widget*>(factory->createObject(classname));
        if (!widget)
            return nullptr;
        // A registered class has no fixed reader name, so the name is derived from the widget
        // object itself.
        reader = dynamic_cast<studio::WidgetReaderProtocol*>(factory->createObject(getWidgetReaderClassName(widget)));
        if (!reader)
            return nullptr;
        // The ordinary properties come first, so the custom ones that follow can build on them or
        // override them.
        properties->setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
        const std::string text = json()->getStringValue_json(options, "customProperty", "");
        rapidjson::Document custom;
        custom.Parse(text.c_str());
        // The widget gets nothing it would have to tell from a half-parsed value.
        if (custom.HasParseError()) {
            if (!text.empty())
                log("node tree: %s: customProperty is not JSON; the widget gets an empty one", classname);
            custom.SetNull();
        }
        properties->setPropsForAllCustomWidgetFromJsonDictionary(classname, widget, custom);
    }

    // Widgets do not pass through initNode, so the skews and the action tag are read here. Zero
    // skews are not written, which leaves the widget's present values alone.
    const char* skews[] = {"rotationSkewX", "rotationSkewY", "skewX", "skewY"};
    float values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = json()->getFloatValue_json(options, skews[i]);
    if (values[0] != 0)
        widget->setRotationSkewX(values[0]);
    if (values[1] != 0)
        widget->setRotationSkewY(values[1]);
    if (values[2] != 0)
        widget->setSkewX(values[2]);
    if (values[3] != 0)
        widget->setSkewY(values[3]);
    widget->setUserObject(studio::timeline::ActionTimelineData::create(json()->getIntValue_json(options, "actionTag")));
    return widget;
}

// Makes the component alone; loadNode attaches it to the node whose options listed it. A missing
// name becomes an empty string.
Component* StudioLoader::loadComAudio(const rapidjson::Value& description)
{
    studio::ComAudio* audio = studio::ComAudio::create();
    audio->setName(json()->getStringValue_json(description, "componentName", ""));
    audio->setEnabled(json()->getBooleanValue_json(description, "componentEnabled"));
    audio->setFile(json()->getStringValue_json(description, "comAudioFilePath"));
    audio->setLoop(json()->getBooleanValue_json(description, "comAudioloop"));
    return audio;
}

// Tests the same list that init registers, by exact spelling. A false result sends loadWidget down
// the path for classes the game registered.
bool StudioLoader::isWidget(const std::string& type) const
{
    return std::find(std::begin(kWidgetClasses), std::end(kWidgetClasses), type) != std::end(kWidgetClasses);
}

} // namespace kite
