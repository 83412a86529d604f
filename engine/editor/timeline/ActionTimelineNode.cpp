#include "editor/timeline/ActionTimelineNode.h"

#include "base/Refusal.h"
#include "editor/timeline/ActionTimeline.h"

namespace studio::timeline {

ActionTimelineNode* ActionTimelineNode::create(kite::Node* root, ActionTimeline* action)
{
    auto* node = new ActionTimelineNode();
    if (node->init(root, action)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ActionTimelineNode::~ActionTimelineNode()
{
    if (_action)
        _action->release();
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action)
{
    kite::ktRetainAssign(_action, action);
}

void ActionTimelineNode::setRoot(kite::Node* root)
{
    if (root && root->getParent() != this) {
        kite::refuseCall("ActionTimelineNode::setRoot",
                         "the root must be a child of this timeline node; add it with addChild first");
        return;
    }
    _root = root;
}

void ActionTimelineNode::onChildDetached(kite::Node* child)
{
    Node::onChildDetached(child);
    if (child == _root)
        _root = nullptr;
}

void ActionTimelineNode::cleanup()
{
    Node::cleanup();
    if (!_action)
        return;
    // A track of the held timeline that holds this node or one above it would keep both alive
    // for ever; the timeline binds its tracks afresh when it next runs.
    for (Timeline* track : _action->getTimelines()) {
        for (kite::Node* node = this; node; node = node->getParent()) {
            if (track->getNode() == node) {
                track->setNode(nullptr);
                break;
            }
        }
    }
}

bool ActionTimelineNode::init()
{
    return Node::init();
}

bool ActionTimelineNode::init(kite::Node* root, ActionTimeline* action)
{
    if (!Node::init())
        return false;
    _root = nullptr;
    setActionTimeline(action);
    if (root) {
        // The old parent may hold the root's only reference. Only a root that became a child is
        // kept: addChild may refuse it, or a handler may take it out on the way.
        root->retain();
        root->removeFromParent();
        addChild(root);
        if (root->getParent() == this)
            _root = root;
        root->release();
    }
    return true;
}

} // namespace studio::timeline
