#include "editor/timeline/ActionTimelineNode.h"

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

bool ActionTimelineNode::init()
{
    return Node::init();
}

bool ActionTimelineNode::init(kite::Node* root, ActionTimeline* action)
{
    if (!Node::init())
        return false;
    _root = root;
    _action = action;
    if (_root) {
        // The old parent may hold the root's only reference.
        _root->retain();
        _root->removeFromParent();
        addChild(_root);
        _root->release();
    }
    return true;
}

} // namespace studio::timeline
