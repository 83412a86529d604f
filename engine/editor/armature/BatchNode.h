#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"

namespace kite {
class GroupCommand;
}

namespace studio {

// A container for armatures: each run of consecutive armature children draws inside a render group of
// its own at the batch node's global z order, so their skins are sorted and submitted together; other
// children draw outside the groups.
class BatchNode : public kite::Node
{
public:
    static BatchNode* create();

    BatchNode();
    ~BatchNode() override;

    bool init() override;
    using kite::Node::addChild;
    void addChild(kite::Node* child, int localZOrder, int tag) override;
    void addChild(kite::Node* child, int localZOrder, const std::string& name) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    using kite::Node::draw;
    using kite::Node::visit;

protected:
    // An armature that leaves, whichever way, must not point at this node.
    void onChildDetached(kite::Node* child) override;
    // Gives an armature this batch node (and the first group command); other nodes need nothing.
    void batch(kite::Node* child);
    // Clears the batch node of an armature child, or of every one.
    void forget(kite::Node* child);
    void forgetArmatures();
    // Opens the group of the next run of armatures.
    void generateGroupCommand(kite::Renderer* renderer, size_t run);

    // One command per run of armatures drawn this frame: a later run must not re-initialise the
    // command an earlier run already queued.
    std::vector<kite::GroupCommand*> _groupCommands;
};

} // namespace studio
