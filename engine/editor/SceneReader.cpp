/*
 * Turns a scene file, JSON text or the binary container, into a tree of nodes with components.
 * Both formats take the same path for a nested game object: make its component entries, choose or
 * create its node, set the node's properties, attach the components, then recurse into its
 * children. The reader's shared state is the target callback, which has to be set before a load to
 * hear of its components, and a non-owning pointer to the latest scene root for lookups by tag. A
 * watch component on that root clears the pointer when the root goes.
 */
#include "editor/SceneReader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "2d/Component.h"
#include "2d/Node.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "base/Utils.h"
#include "editor/BinaryLoader.h"
#include "editor/ComRender.h"
#include "editor/ComponentEntry.h"
#include "editor/DictionaryHelper.h"
#include "editor/SerializeRecord.h"
#include "editor/TriggerMng.h"
#include "platform/FileUtils.h"

using kite::Component;
using kite::Node;

namespace studio {

namespace {

// Null while no reader exists. The watch on a scene root tests it, because a scene can outlive the
// reader.
SceneReader* s_sharedReader = nullptr;

// The components of one game object as they are made: its render component apart, the others in
// entry order.
struct ObjectComponents
{
    // A second render component replaces the first, which is then not attached to the node.
    void take(Component* component)
    {
        if (auto* render = dynamic_cast<ComRender*>(component))
            this->render = render;
        else
            queued.push_back(component);
    }

    ComRender* render = nullptr;
    std::vector<Component*> queued;
};

// The node of a game object under parent: the render component's own node when attachType asks
// for it, else a new empty node that carries the render component after the others.
Node* placeObject(ObjectComponents& components, Node* parent, SceneReader::AttachComponentType attachType)
{
    Node* node = nullptr;
    // In RENDER_NODE mode a game object whose render component has no node still falls through to
    // the empty node below.
    if (attachType != SceneReader::EMPTY_NODE && components.render && components.render->getNode()) {
        node = components.render->getNode();
        // The component may hold the node's only reference; the parent takes one before it goes.
        node->retain();
        // Clearing both pointers separates the node from its component: the component no longer
        // refers to the node, and it is not queued, so addComponents won't attach it.
        components.render->setNode(nullptr);
        components.render = nullptr;
        parent->addChild(node);
        node->release();
        return node;
    }
    node = Node::create();
    if (components.render)
        components.queued.push_back(components.render);
    parent->addChild(node);
    return node;
}

// Runs after the node's properties are set, so each component joins a node that already has its
// position, scale and name.
void addComponents(Node* node, const ObjectComponents& components)
{
    for (Component* component : components.queued)
        node->addComponent(component);
}

} // namespace

// Rides on a scene root as a component: the root destroys it with its components, and it then
// clears the reader's pointer, so the reader never holds a dead root.
class SceneRootWatch : public Component
{
public:
    static constexpr const char* kName = "SceneReaderRoot";

    static SceneRootWatch* create()
    {
        return kite::ktCreate(new (std::nothrow) SceneRootWatch(), [](SceneRootWatch* watch) {
            watch->setName(kName);
            return watch->init();
        });
    }

    void onExit() override
    {
        // The comparison matters when a second scene is loaded while the first is still alive: the
        // end of the first root must not clear the pointer to the second.
        if (s_sharedReader && _owner && s_sharedReader->_sceneRoot == _owner)
            s_sharedReader->_sceneRoot = nullptr;
        Component::onExit();
    }
};

SceneReader* SceneReader::getInstance()
{
    if (!s_sharedReader)
        s_sharedReader = new SceneReader();
    return s_sharedReader;
}

// Resetting the pointer lets getInstance make a fresh reader, without target or root, and tells
// the watch on a surviving scene that there is nothing left to clear.
void SceneReader::destroyInstance()
{
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    KiteAudio::SimpleAudioEngine::end();
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

const char* SceneReader::sceneReaderVersion()
{
    return "1.0.0.0";
}

// The components register their names themselves when the program starts (kite_editor keeps
// them linked), so there is nothing left for the reader to register.
SceneReader::SceneReader() = default;

SceneReader::~SceneReader() = default;

void SceneReader::setTarget(const std::function<void(kite::Ref*, void*)>& selector)
{
    _selector = selector;
}

// A null root adds no watch and just clears the pointer, which is how a JSON scene without a
// usable root object ends.
void SceneReader::setSceneRoot(Node* root)
{
    // Without its watch (a component of the file took the name) the root could die unseen: the
    // reader then keeps no root at all.
    _sceneRoot = root && root->addComponent(SceneRootWatch::create()) ? root : nullptr;
}

// Maps names used in the file to names registered with the factory. Five kinds of entry share
// ComRender, which can still tell them apart because serialize receives the whole entry.
std::string SceneReader::getComponentClassName(const std::string& name)
{
    if (name == "KTSprite" || name == "KTTMXTiledMap" || name == "KTParticleSystemQuad" || name == "KTArmature" ||
        name == "GUIComponent")
        return "ComRender";
    if (name == "KTComAudio" || name == "KTBackgroundAudio")
        return "ComAudio";
    if (name == "KTComController")
        return "ComController";
    if (name == "KTComAttribute")
        return "ComAttribute";
    if (name == "KTScene")
        return "Scene";
    return "";
}

Component* SceneReader::createComponent(const std::string& className)
{
    const std::string registered = getComponentClassName(className);
    if (registered.empty())
        return nullptr;
    // The cast also turns a registered object that is not a Component into null, so callers test
    // for one failure value.
    return dynamic_cast<Component*>(kite::ObjectFactory::getInstance()->createObject(registered));
}

Component* SceneReader::readBinaryComponent(BinaryLoader* loader, stExpBinNode* entry)
{
    int partCount = 0;
    stExpBinNode* parts = binNodeChildren(loader, entry, &partCount);
    SerializeRecord record;
    record.binNode = parts;
    record.binaryLoader = loader;
    record.childCount = partCount;
    Component* component = nullptr;
    // The index is checked before the part is read, and the name before its value. An empty class
    // name makes no component.
    if (partCount > kObjectClassIndex && isBinNodeNamed(loader, parts[kObjectClassIndex], "classname") &&
        *parts[kObjectClassIndex].GetValue(loader))
        component = createComponent(parts[kObjectClassIndex].GetValue(loader));
    // A component that fails to read is given up here, so the target below sees null for it,
    // together with the record.
    if (component && !component->serialize(&record))
        component = nullptr;
    // The record is a local and points into the loader's data, so the target may use it during
    // this call but must not keep it.
    if (_selector)
        _selector(component, &record);
    return component;
}

Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachType)
{
    const std::string extension = upperExtension(fileName);
    kite::FileUtils* files = kite::FileUtils::getInstance();
    if (extension == ".JSON") {
        // Cleared before the file is read, so a failed load leaves no root and getNodeByTag can't
        // answer from the earlier scene.
        _sceneRoot = nullptr;
        const std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
        rapidjson::Document document;
        // Iterative parsing reads the same documents without recursing once per nesting level.
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
        if (text.empty() || document.HasParseError())
            return nullptr;
        // In JSON the document itself is the root game object: it has no parent, counts as depth 0
        // and must have the class name "KTNode" like the others.
        Node* root = createObject(document, nullptr, attachType, 0);
        setSceneRoot(root);
        // The triggers come after the root is recorded, so getNodeByTag already searches the new
        // scene while they are parsed. This also runs when the root is null.
        TriggerMng::getInstance()->parse(document);
        return root;
    }
    if (extension == ".CSB") {
        _sceneRoot = nullptr;
        kite::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
        if (data.isNull())
            return nullptr;
        // The loader lives until the end of this branch. Entries are read through it, so nothing
        // built here may hold on to a stExpBinNode.
        BinaryLoader loader;
        if (!loader.ReadBinaryBuffer(reinterpret_cast<char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
            return nullptr;
        stExpBinNode* rootNode = loader.GetRootNode();
        int count = 0;
        stExpBinNode* children = binNodeChildren(&loader, rootNode, &count);
        // The null test has to come before GetType. A usable root is an object with at least one
        // child.
        if (!rootNode || rootNode->GetType(&loader) != rapidjson::kObjectType || count < 1)
            return nullptr;

        Node* root = Node::create();
        ObjectComponents components;
        // The container is read by position, and the root's positions differ from those of a
        // nested object: components at 15 and objects at 11, against 13 and 12. With 12 children,
        // index 11 exists but 15 does not, so the objects load and the root gets no components.
        if (count > kRootComponentsIndex && isBinNodeNamed(&loader, children[kRootComponentsIndex], "components")) {
            int entryCount = 0;
            stExpBinNode* entries = binNodeChildren(&loader, &children[kRootComponentsIndex], &entryCount);
            for (int i = 0; i < entryCount; ++i) {
                Component* component = readBinaryComponent(&loader, &entries[i]);
                // A render component of the root has nothing to draw into: it is dropped.
                if (component && !dynamic_cast<ComRender*>(component))
                    components.queued.push_back(component);
            }
        }
        setPropertyFromJsonDict(&loader, rootNode, root);
        addComponents(root, components);
        // The root counts as depth 0, so its objects start at 1, which keeps the depth limit the
        // same for both formats.
        if (count > kRootObjectsIndex) {
            int objectCount = 0;
            stExpBinNode* objects = binNodeChildren(&loader, &children[kRootObjectsIndex], &objectCount);
            for (int i = 0; i < objectCount; ++i)
                createObject(&loader, &objects[i], root, attachType, 1);
        }
        setSceneRoot(root);
        TriggerMng::getInstance()->parse(&loader, children, count);
        return root;
    }
    // Reached for an unknown extension. Failures inside the two known formats return null earlier,
    // without this message.
    kite::log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
}

Node* SceneReader::createObject(const rapidjson::Value& object, Node* parent, AttachComponentType attachType, int depth)
{
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // The root has depth 0 and the limit is 256, so the deepest level that is made is 255; an
    // object at 256 is dropped with everything below it.
    const char* className = dict->getStringValue_json(object, "classname");
    if (!className || std::strcmp(className, "KTNode") != 0 || depth >= kMaxDepth)
        return nullptr;
    Node* node = parent ? nullptr : Node::create();

    ObjectComponents components;
    const int componentCount = dict->getArrayCount_json(object, "components");
    for (int i = 0; i < componentCount; ++i) {
        // A null entry ends the list: entries after it are not read.
        const rapidjson::Value& entry = object["components"][i];
        if (entry.IsNull())
            break;
        const char* entryClass = dict->getStringValue_json(entry, "classname");
        Component* component = entryClass ? createComponent(entryClass) : nullptr;
        if (component) {
            SerializeRecord record;
            record.jsonValue = &entry;
            if (component->serialize(&record))
                components.take(component);
        }
        // JSON entries have no container record, so the second argument is null. A component that
        // was made but failed to read is still passed here, while the container form passes null
        // for it.
        if (_selector)
            _selector(component, nullptr);
    }

    // The root skips this step, so its render component stays in components.render, where
    // addComponents doesn't look: it is dropped, as in the container form.
    if (parent)
        node = placeObject(components, parent, attachType);
    // With RENDER_NODE the node comes from the render component, and these values replace what
    // reading that component had set.
    setPropertyFromJsonDict(object, node);
    addComponents(node, components);

    const int childCount = dict->getArrayCount_json(object, "gameobjects");
    for (int i = 0; i < childCount; ++i) {
        const rapidjson::Value& child = object["gameobjects"][i];
        if (child.IsNull())
            break;
        // The result is not needed, since a child attaches itself to its parent. A rejected child
        // loses its own subtree, but its siblings still load.
        createObject(child, node, attachType, depth + 1);
    }

    const rapidjson::Value& canvas = dict->getSubDictionary_json(object, "CanvasSize");
    if (canvas.IsObject())
        node->setContentSize(kite::Size(static_cast<float>(dict->getIntValue_json(canvas, "_width")),
                                        static_cast<float>(dict->getIntValue_json(canvas, "_height"))));
    return node;
}

// Unlike the JSON form this needs a parent, because placeObject adds the node to it at once.
Node* SceneReader::createObject(BinaryLoader* loader, stExpBinNode* object, Node* parent,
                                AttachComponentType attachType, int depth)
{
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, object, &count);
    if (count <= kObjectClassIndex || !isBinNodeNamed(loader, children[kObjectClassIndex], "classname") ||
        std::strcmp(children[kObjectClassIndex].GetValue(loader), "KTNode") != 0 || depth >= kMaxDepth)
        return nullptr;

    // Components are made before the node, because with RENDER_NODE one of them may supply it.
    ObjectComponents components;
    if (count > kObjectComponentsIndex && isBinNodeNamed(loader, children[kObjectComponentsIndex], "components")) {
        int entryCount = 0;
        stExpBinNode* entries = binNodeChildren(loader, &children[kObjectComponentsIndex], &entryCount);
        for (int i = 0; i < entryCount; ++i) {
            if (Component* component = readBinaryComponent(loader, &entries[i]))
                components.take(component);
        }
    }

    Node* node = placeObject(components, parent, attachType);
    setPropertyFromJsonDict(loader, object, node);
    addComponents(node, components);
    if (count > kObjectChildrenIndex) {
        int objectCount = 0;
        stExpBinNode* objects = binNodeChildren(loader, &children[kObjectChildrenIndex], &objectCount);
        for (int i = 0; i < objectCount; ++i)
            createObject(loader, &objects[i], node, attachType, depth + 1);
    }
    return node;
}

// Missing members are written too: an object without "visible", "objecttag" or a scale becomes
// visible, with tag -1 and scale 1, and one without a name gets an empty name.
void SceneReader::setPropertyFromJsonDict(const rapidjson::Value& object, Node* node)
{
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    node->setPosition(dict->getFloatValue_json(object, "x"), dict->getFloatValue_json(object, "y"));
    node->setVisible(dict->getIntValue_json(object, "visible", 1) != 0);
    node->setTag(dict->getIntValue_json(object, "objecttag", -1));
    node->setLocalZOrder(dict->getIntValue_json(object, "zorder"));
    node->setScaleX(dict->getFloatValue_json(object, "scalex", 1.0f));
    node->setScaleY(dict->getFloatValue_json(object, "scaley", 1.0f));
    node->setRotation(dict->getFloatValue_json(object, "rotation"));
    const char* name = dict->getStringValue_json(object, "name");
    node->setName(name ? name : "");
}

// Members are matched by key, so their order is free and the last of a repeated key wins. A
// missing member leaves the node's present value alone, so a node taken from a render component
// keeps it; the JSON form writes its default instead.
void SceneReader::setPropertyFromJsonDict(BinaryLoader* loader, stExpBinNode* object, Node* node)
{
    int count = 0;
    stExpBinNode* children = binNodeChildren(loader, object, &count);
    for (int i = 0; i < count; ++i) {
        stExpBinNode& child = children[i];
        // A null member is absent.
        if (child.GetType(loader) == rapidjson::kNullType)
            continue;
        const char* key = child.GetName(loader);
        const char* value = child.GetValue(loader);
        if (!key)
            continue;
        if (std::strcmp(key, "x") == 0)
            node->setPositionX(static_cast<float>(kite::utils::atof(value)));
        else if (std::strcmp(key, "y") == 0)
            node->setPositionY(static_cast<float>(kite::utils::atof(value)));
        else if (std::strcmp(key, "visible") == 0)
            node->setVisible(std::atoi(value) != 0);
        else if (std::strcmp(key, "objecttag") == 0)
            node->setTag(std::atoi(value));
        else if (std::strcmp(key, "zorder") == 0)
            node->setLocalZOrder(std::atoi(value));
        else if (std::strcmp(key, "scalex") == 0)
            node->setScaleX(static_cast<float>(kite::utils::atof(value)));
        else if (std::strcmp(key, "scaley") == 0)
            node->setScaleY(static_cast<float>(std::atof(value)));
        else if (std::strcmp(key, "rotation") == 0)
            node->setRotation(static_cast<float>(kite::utils::atof(value)));
        else if (std::strcmp(key, "name") == 0)
            node->setName(value);
    }
}

Node* SceneReader::getNodeByTag(int tag)
{
    if (!_sceneRoot)
        return nullptr;
    if (_sceneRoot->getTag() == tag)
        return _sceneRoot;
    // nodeByTag doesn't test the node it starts from, so the root is checked separately above.
    return nodeByTag(_sceneRoot, tag);
}

Node* SceneReader::nodeByTag(Node* parent, int tag)
{
    // A child's whole subtree is searched before its next sibling. If the first child has a
    // descendant with tag 5 and the second child itself has tag 5, the descendant is returned.
    // Null means that no node below parent has the tag.
    for (Node* child : parent->getChildren()) {
        if (child->getTag() == tag)
            return child;
        if (Node* found = nodeByTag(child, tag))
            return found;
    }
    return nullptr;
}

} // namespace studio
