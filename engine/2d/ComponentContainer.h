#pragma once

#include <string>

#include "base/Map.h"

namespace kite {

class Component;
class Node;

// The components of one node, at most one per name. Owned by the node; the name map is made at
// the first add and retains its components.
class ComponentContainer
{
public:
    explicit ComponentContainer(Node* node);
    virtual ~ComponentContainer();

    virtual Component* get(const std::string& name) const;
    // False when a component of that name is attached already.
    virtual bool add(Component* component);
    // False when nothing of that name is attached.
    virtual bool remove(const std::string& name);
    virtual bool remove(Component* component);
    // Detaches everything and stops the owner's per-frame update.
    virtual void removeAll();
    // One update of every component, the owner held meanwhile.
    virtual void visit(float delta);

    bool isEmpty() const;

protected:
    Map<std::string, Component*>* _components = nullptr;
    Node* _owner = nullptr;

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;
};

} // namespace kite
