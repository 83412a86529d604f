#pragma once

#include "base/Ref.h"

namespace kite {

// Scene-graph base. Only the lifecycle the runtime drives exists so far; the full node
// (hierarchy, transforms, visiting) replaces this.
class Node : public Ref
{
public:
    static Node* create();

    virtual bool init() { return true; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish() {}
    virtual void onExitTransitionDidStart() {}
    virtual void onExit();
    virtual void cleanup() {}
    virtual void update(float delta) { (void)delta; }

    bool isRunning() const { return _running; }

protected:
    Node() = default;
    ~Node() override = default;

    bool _running = false;
};

} // namespace kite
