#include "editor/timeline/ActionTimelineNode.h"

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

bool ActionTimelineNode::init()
{
    return Node::init();
}

bool ActionTimelineNode::init(kite::Node* root, ActionTimeline* action)
{
    if (!Node::init())
        return false;
    _root = root;
    setActionTimeline(action);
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
