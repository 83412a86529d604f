#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "2d/Node.h"
#include "base/Vector.h"

namespace flatbuffers {
class Verifier;
}

namespace kite::nodetree {
struct NodeTree;
struct ProjectNodeOptions;
} // namespace kite::nodetree

namespace kite::ui {
class Widget;
}

namespace studio {
class NodeReaderProtocol;
}

namespace studio::timeline {
class ActionTimeline;
}

namespace kite {

class Component;

// Builds node trees from the editor's files: ".csb" buffers, the older JSON node files and, in
// simulator mode, editor project files. One instance; everything runs on the main thread.
class StudioLoader
{
public:
    using NodeLoadCallback = std::function<void(Ref*)>;
    using NodeLoader = std::function<Node*(const rapidjson::Value&)>;
    using ComponentLoader = std::function<Component*(const rapidjson::Value&)>;

    // Project nodes and sub-graphs nest files at most this deep; a deeper one loads as the empty
    // node of a missing file, as does one that leads back to a file still being loaded.
    static constexpr int kMaxNestedFiles = 16;
    // JSON nodes nested deeper than this are left out, so a hostile file cannot exhaust the stack.
    static constexpr int kMaxJsonDepth = 256;

    // getInstance's loader is the shared one; scripts may make loaders of their own.
    StudioLoader();
    ~StudioLoader();

    static StudioLoader* getInstance();
    static void destroyInstance();

    // By the extension, compared exactly: "csb", "json" or "ExportJson"; anything else gives null.
    static Node* createNode(const std::string& fileName);
    // Only ".csb"; the callback sees every node created below the root, children first.
    static Node* createNode(const std::string& fileName, const NodeLoadCallback& callback);
    // A clone of the file's cached timeline, or null.
    static studio::timeline::ActionTimeline* createTimeline(const std::string& fileName);

    // Fills the JSON loader tables; entries already there are kept.
    void init();

    Node* createNodeWithFlatBuffersFile(const std::string& fileName);
    Node* createNodeWithFlatBuffersFile(const std::string& fileName, const NodeLoadCallback& callback);
    // Null, with a log line, for a file that cannot be read or whose buffer, or any node's options
    // table, fails verification; nothing is built then.
    Node* nodeWithFlatBuffersFile(const std::string& fileName, const NodeLoadCallback& callback);
    // One verified node and its subtree.
    Node* nodeWithFlatBuffers(const nodetree::NodeTree* nodeTree, const NodeLoadCallback& callback);

    // The editor project file, converted in memory and loaded like a ".csb".
    Node* createNodeWithFlatBuffersForSimulator(const std::string& fileName);
    Node* nodeWithFlatBuffersForSimulator(const nodetree::NodeTree* nodeTree);

    // Attaches the handler's function named by the widget's callback; false when none was attached.
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);
    // The editor's old class names mapped to current ones.
    std::string getGUIClassName(const std::string& name) const;
    // The reader of the widget's dynamic class; empty for null.
    std::string getWidgetReaderClassName(ui::Widget* widget) const;

    // JSON node trees.
    Node* createNodeFromJson(const std::string& fileName);
    Node* loadNodeWithFile(const std::string& fileName);
    Node* loadNodeWithContent(const std::string& content);
    Node* loadNode(const rapidjson::Value& json);
    Component* loadComponent(const rapidjson::Value& json);
    void initNode(Node* node, const rapidjson::Value& json);

    Node* loadSimpleNode(const rapidjson::Value& json);
    Node* loadSubGraph(const rapidjson::Value& json);
    Node* loadSprite(const rapidjson::Value& json);
    Node* loadParticle(const rapidjson::Value& json);
    Node* loadTMXTiledMap(const rapidjson::Value& json);
    Node* loadWidget(const rapidjson::Value& json);
    Component* loadComAudio(const rapidjson::Value& json);

    bool isWidget(const std::string& type) const;

    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return _jsonPath; }

private:
    // The reader of a node's class, or of its custom class when it names one; null when none.
    studio::NodeReaderProtocol* readerFor(const nodetree::NodeTree* nodeTree) const;
    // Every node's options checked as the table its class selects, before any node is built.
    bool verifyNodeTree(flatbuffers::Verifier& verifier, const nodetree::NodeTree* nodeTree) const;
    // Whether a nested file may be loaded now: false, with a log line, when it is being loaded
    // already or the nesting is at its limit.
    bool canNestFile(const std::string& fileName) const;
    // Brackets the load of one file, so that nested loads can see it.
    void enterFile(const std::string& fullPath);
    void leaveFile();
    // Attaches a built child the way its parent takes children; false when it is not attached.
    static bool attachChild(Node* parent, Node* child);
    // Applies the options of a project node to its node and starts the nested timeline, if any,
    // paused on its first frame.
    void finishProjectNode(Node* node, const nodetree::ProjectNodeOptions* options,
                           studio::timeline::ActionTimeline* timeline);

    std::unordered_map<std::string, NodeLoader> _nodeLoaders;
    std::unordered_map<std::string, ComponentLoader> _componentLoaders;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _fileKiteVersion;
    Node* _currentCallbackHandler = nullptr;
    Vector<Node*> _callbackHandlerStack;
    // Full paths of the files being loaded, outermost first.
    std::vector<std::string> _filesLoading;
    int _jsonDepth = 0;
};

} // namespace kite
