#pragma once

#include <string>

#include "base/Ref.h"

namespace kite {

class Node;

// A named object attached to a node that receives the node's per-frame update while the node's
// update is scheduled.
class Component : public Ref
{
public:
    Component();
    static Component* create();

    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);
    // Reads the component from editor data; nothing to read here.
    virtual bool serialize(void* data);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    // The container keys the component by this name: change it only while detached.
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    ~Component() override = default;

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

} // namespace kite
