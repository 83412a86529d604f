/*
 * Converts and applies plain nodes by wrapping the common node options in one outer table and
 * unwrapping them again, with the shared node reader doing the property work in both directions.
 */
#include "editor/SingleNodeReader.h"

#include "2d/Node.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"

using kite::Node;

namespace studio {

flatbuffers::Offset<flatbuffers::Table>
SingleNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    // The inner table is finished before the outer one starts, because a FlatBuffers builder
    // cannot build one table inside another.
    const auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    const auto options = kite::nodetree::CreateSingleNodeOptions(
        *builder, flatbuffers::Offset<kite::nodetree::WidgetOptions>(nodeOptions.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SingleNodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options)
{
    // Null options leave the node as it was, so createNodeWithFlatBuffers then returns a node with
    // its creation defaults.
    if (!options)
        return;
    const auto* table = reinterpret_cast<const kite::nodetree::SingleNodeOptions*>(options);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(table->nodeOptions()));
}

Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Node* node = Node::create();
    setPropsWithFlatBuffers(node, options);
    return node;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(SingleNodeReader, kite::nodetree::SingleNodeOptions)
