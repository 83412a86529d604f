#pragma once

#include "2d/Node.h"

namespace studio::timeline {

class ActionTimeline;

// Holds a root node (as its child) together with the timeline that plays it.
class ActionTimelineNode : public kite::Node
{
public:
    static ActionTimelineNode* create(kite::Node* root, ActionTimeline* action);

    ~ActionTimelineNode() override;

    bool init() override;
    virtual bool init(kite::Node* root, ActionTimeline* action);

    // A root that is not this node's child is refused: nothing here would keep it alive.
    virtual void setRoot(kite::Node* root);
    virtual kite::Node* getRoot() const { return _root; }
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const { return _action; }

    void cleanup() override;

protected:
    ActionTimelineNode() = default;

    // The root is forgotten when it leaves, whichever way.
    void onChildDetached(kite::Node* child) override;

    kite::Node* _root = nullptr;       // a child, forgotten when it leaves
    ActionTimeline* _action = nullptr; // retained
};

} // namespace studio::timeline
