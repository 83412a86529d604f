#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <string>

namespace kite {
class Component;
class Node;
class Ref;
} // namespace kite

namespace studio {

class BinaryLoader;
struct stExpBinNode;

// Loads an editor scene file (JSON, or the binary container under ".csb") into a tree of nodes
// carrying the scene's components, and hands the file's triggers to the trigger manager.
class SceneReader
{
public:
    enum AttachComponentType
    {
        // Each game object is an empty node; its render component is one component among the others.
        EMPTY_NODE = 0,
        // A game object with a render component is that component's node.
        RENDER_NODE = 1,
        DEFAULT = EMPTY_NODE
    };

    // Positions among a container node's children.
    static constexpr int kRootObjectsIndex = 11;
    static constexpr int kRootComponentsIndex = 15;
    static constexpr int kObjectClassIndex = 1;
    static constexpr int kObjectChildrenIndex = 12;
    static constexpr int kObjectComponentsIndex = 13;
    // Game objects nested deeper than this are left out, so no file can exhaust the stack.
    static constexpr int kMaxDepth = 256;

    static SceneReader* getInstance();
    // Also ends the trigger manager, the JSON accessors and the simple audio engine.
    static void destroyInstance();
    static const char* sceneReaderVersion();

    virtual ~SceneReader();

    // The scene's root node (autoreleased; the reader keeps no reference), or null.
    kite::Node* createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachType = EMPTY_NODE);
    // A node of the last loaded scene by tag, depth first; null once that scene's root has died.
    kite::Node* getNodeByTag(int tag);
    // Called with each component entry's component (null when none was made) and, for the
    // container form, its SerializeRecord.
    void setTarget(const std::function<void(kite::Ref* obj, void* record)>& selector);
    AttachComponentType getAttachComponentType() const { return _attachComponentType; }

private:
    friend class SceneRootWatch;

    SceneReader();

    // The registered class a component entry's "classname" is made as; empty for none.
    static std::string getComponentClassName(const std::string& name);

    kite::Node* createObject(const rapidjson::Value& object, kite::Node* parent, AttachComponentType attachType,
                             int depth);
    kite::Node* createObject(BinaryLoader* loader, stExpBinNode* object, kite::Node* parent,
                             AttachComponentType attachType, int depth);
    kite::Component* createComponent(const std::string& className);
    // Makes one component entry of a binary scene and tells the target about it; null when the
    // entry names no known class or does not read.
    kite::Component* readBinaryComponent(BinaryLoader* loader, stExpBinNode* entry);
    void setPropertyFromJsonDict(const rapidjson::Value& object, kite::Node* node);
    void setPropertyFromJsonDict(BinaryLoader* loader, stExpBinNode* object, kite::Node* node);
    kite::Node* nodeByTag(kite::Node* parent, int tag);
    // Points the reader at a new scene root, watched so the pointer is cleared when the root dies.
    void setSceneRoot(kite::Node* root);

    std::function<void(kite::Ref*, void*)> _selector;
    kite::Node* _sceneRoot = nullptr;
    AttachComponentType _attachComponentType = EMPTY_NODE;
};

} // namespace studio
