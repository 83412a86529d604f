#include "2d/ChildChecks.h"

#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "base/Log.h"
#include "base/Refusal.h"

namespace kite {

namespace {

// Whether other nodes may name this one as their parent: its children, or a protected node's.
bool mayHoldNodes(const Node* node)
{
    return !node->getChildren().empty() || dynamic_cast<const ProtectedNode*>(node) != nullptr;
}

} // namespace

void markKeptPart(Node* part, Node* keeper)
{
    // One keeper at a time: a part another keeps is not taken over.
    if (!part->_keeper)
        part->_keeper = keeper;
}

void unmarkKeptPart(Node* part, const Node* keeper)
{
    if (part->_keeper == keeper)
        part->_keeper = nullptr;
}

bool isKeptPart(const Node* node)
{
    return node->_keeper != nullptr;
}

bool mayMovePart(const Node* part, const char* call)
{
    if (!part->_keeper)
        return true;
    refuseCall(call, part->_keeper->keptPartReason(part));
    return false;
}

bool acceptsChild(const Node* parent, const Node* child, const char* call)
{
    if (!child) {
        log("%s: the child is null", call);
        return false;
    }
    if (!mayMovePart(child, call))
        return false;
    if (child->getParent()) {
        refuseCall(call, "the node already has a parent; remove it from that parent first");
        return false;
    }
    if (child == parent) {
        refuseCall(call, "a node cannot be added to itself");
        return false;
    }
    // Without a parent of its own the child can only be above parent as its root, and only a node
    // that holds others can be that: the common add walks nothing.
    const Node* above = parent->getParent();
    if (above && mayHoldNodes(child)) {
        for (; above; above = above->getParent()) {
            if (above == child) {
                refuseCall(call, "the node is an ancestor of this one; adding it would make a cycle");
                return false;
            }
        }
    }
    return true;
}

bool keepsOrAcceptsChild(const Node* parent, const Node* child, const char* call)
{
    return (child && child->getParent() == parent) || acceptsChild(parent, child, call);
}

bool isChildOf(const Node* parent, const Node* child, const char* call)
{
    if (child && child->getParent() == parent)
        return true;
    log("%s: the node is not a child of this node", call);
    return false;
}

} // namespace kite
