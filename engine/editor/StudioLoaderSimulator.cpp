// The simulator's side of the node-tree loader: editor XML project files, converted in memory and
// built like a ".csb" tree.
#include <flatbuffers/flatbuffers.h>

#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "editor/ComAudio.h"
#include "editor/ComAudioReader.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/NodeTree_generated.h"
#include "editor/StudioLoader.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

namespace nt = kite::nodetree;
using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;

namespace kite {

Node* StudioLoader::createNodeWithFlatBuffersForSimulator(const std::string& fileName)
{
    studio::FlatBuffersSerialize* converter = studio::FlatBuffersSerialize::getInstance();
    converter->isSimulator = true;
    // The buffer belongs to this load alone: project files nested in the tree are converted into
    // buffers of their own while this one is still being read.
    const std::unique_ptr<flatbuffers::FlatBufferBuilder> builder =
        converter->createFlatBuffersWithXMLFileForSimulator(fileName);
    if (!builder) {
        log("node tree: %s: not an editor project file", fileName.c_str());
        return nullptr;
    }
    // Each node's options were written just now by the reader that will read them; the buffer as a
    // whole is still checked, as it is built from whatever the project file held.
    flatbuffers::Verifier verifier(builder->GetBufferPointer(), builder->GetSize());
    if (!nt::VerifyStudioParseBinaryBuffer(verifier)) {
        log("node tree: %s: the converted buffer is not sound", fileName.c_str());
        return nullptr;
    }
    const nt::StudioParseBinary* parse = nt::GetStudioParseBinary(builder->GetBufferPointer());
    for (const flatbuffers::String* plist : *parse->textures())
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist->str());

    enterFile(FileUtils::getInstance()->fullPathForFilename(fileName));
    Node* root = nodeWithFlatBuffersForSimulator(parse->nodeTree());
    leaveFile();
    _currentCallbackHandler = nullptr;
    return root;
}

Node* StudioLoader::nodeWithFlatBuffersForSimulator(const nt::NodeTree* nodeTree)
{
    const std::string classname = nodeTree->classname()->str();
    const auto* options = reinterpret_cast<const flatbuffers::Table*>(nodeTree->options()->data());
    Node* node = nullptr;
    if (classname == "ProjectNode") {
        const auto* project = reinterpret_cast<const nt::ProjectNodeOptions*>(options);
        const std::string file = project->fileName()->str();
        ActionTimeline* timeline = nullptr;
        // A file that leads back to one being loaded, or nests too deep, loads as a missing one.
        if (!file.empty() && FileUtils::getInstance()->isFileExist(file) && canNestFile(file)) {
            node = createNodeWithFlatBuffersForSimulator(file);
            if (node)
                timeline = ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(file);
        }
        if (!node)
            node = Node::create();
        finishProjectNode(node, project, timeline);
    } else if (classname == "SimpleAudio") {
        // A plain node carrying the audio component; without one it stays bare.
        node = Node::create();
        studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
        if (studio::ComAudio* audio = reader->createComAudioWithFlatBuffers(options)) {
            node->addComponent(audio);
            reader->setPropsWithFlatBuffers(node, options);
        }
    } else {
        // The simulator always takes the reader of the class itself, never of a custom class.
        Ref* object = ObjectFactory::getInstance()->createObject(getGUIClassName(classname) + "Reader");
        if (auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(object))
            node = reader->createNodeWithFlatBuffers(options);
        if (node) {
            if (auto* widget = dynamic_cast<ui::Widget*>(node))
                bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _currentCallbackHandler);
            if (!_currentCallbackHandler)
                _currentCallbackHandler = node;
        }
    }
    if (!node)
        return nullptr;

    for (const nt::NodeTree* childTree : *nodeTree->children()) {
        if (Node* child = nodeWithFlatBuffersForSimulator(childTree))
            attachChild(node, child);
    }
    return node;
}

} // namespace kite
