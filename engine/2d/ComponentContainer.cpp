/*
 * Holds a node's components by name and tells them when they are attached, detached and updated.
 * The map does not exist before the first add and is deleted again by removeAll, so a null map
 * simply means that there are no components.
 */
#include "2d/ComponentContainer.h"

#include <new>

#include "2d/Component.h"
#include "2d/Node.h"

namespace kite {

ComponentContainer::ComponentContainer(Node* node) : _owner(node) {}

ComponentContainer::~ComponentContainer()
{
    delete _components;
}

Component* ComponentContainer::get(const std::string& name) const
{
    return _components ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component)
{
    if (!component)
        return false;
    if (!_components) {
        _components = new (std::nothrow) Map<std::string, Component*>();
        if (!_components)
            return false;
    }
    // Checked before the owner is set, so a refused component is left as it was.
    if (_components->at(component->getName()))
        return false;
    component->setOwner(_owner);
    // Inserted before onEnter, so the component can already be found by its name from there.
    _components->insert(component->getName(), component);
    component->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    if (!_components)
        return false;
    Component* component = _components->at(name);
    if (!component)
        return false;
    // onExit runs while the owner is still set. The erase comes last because the map may hold the
    // last reference to the component.
    component->onExit();
    component->setOwner(nullptr);
    _components->erase(name);
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    if (!_components)
        return false;
    for (auto it = _components->begin(); it != _components->end(); ++it) {
        if (it->second != component)
            continue;
        component->onExit();
        component->setOwner(nullptr);
        // Copied because the erase destroys the entry that holds the key. The iterator is no
        // longer valid afterwards, hence the break.
        const std::string key = it->first;
        _components->erase(key);
        break;
    }
    return true;
}

void ComponentContainer::removeAll()
{
    if (!_components)
        return;
    for (auto& entry : *_components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    _components->clear();
    delete _components;
    _components = nullptr;
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta)
{
    if (!_components)
        return;
    Node* owner = _owner;
    // An update may drop the last outside reference to the node, which would free this container
    // in the middle of the loop.
    if (owner)
        owner->retain();
    for (auto& entry : *_components)
        entry.second->update(delta);
    if (owner)
        owner->release();
}

bool ComponentContainer::isEmpty() const
{
    return !_components || _components->empty();
}

} // namespace kite
