#include "2d/ActionManager.h"

#include <algorithm>
#include <new>
#include <vector>

#include <uthash.h>

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/KtArray.h"
#include "base/Refusal.h"

namespace kite {

// One per node that has actions.
struct _hashElement
{
    _ktArray* actions = nullptr; // retained Action*, in the order they were added
    Node* target = nullptr;      // retained
    ssize_t actionIndex = 0;
    Action* currentAction = nullptr;
    bool currentActionSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

namespace {

constexpr int kActionArrayCapacity = 4;

Action* actionAt(_hashElement* element, ssize_t index)
{
    return static_cast<Action*>(element->actions->arr[index]);
}

// The action the entry is stepping, when its list no longer holds it: a cleanup earlier in that
// step took it off, and an explicit stop of it must still end the step.
Action* unlistedCurrent(_hashElement* element)
{
    Action* current = element->currentAction;
    return current && !ktArrayContainsObject(element->actions, current) ? current : nullptr;
}

bool tagged(const Action* action, int tag, const Node* target)
{
    return action && action->getTag() == tag && action->getOriginalTarget() == target;
}

// Every manager alive: the director's, or one a script made. Never destroyed, so that a manager
// that goes at exit still finds it.
std::vector<ActionManager*>& liveManagers()
{
    static auto* managers = new std::vector<ActionManager*>();
    return *managers;
}

} // namespace

ActionManager::ActionManager()
{
    liveManagers().push_back(this);
}

ActionManager::~ActionManager()
{
    removeAllActions();
    auto& managers = liveManagers();
    managers.erase(std::find(managers.begin(), managers.end(), this));
}

ActionManager* ActionManager::listing(Action* action)
{
    // Only a script's stop asks, never a frame's steps. The manager holds a listed action's node.
    Node* target = action->getOriginalTarget();
    for (ActionManager* manager : liveManagers()) {
        _hashElement* element = nullptr;
        HASH_FIND_PTR(manager->_targets, &target, element);
        if (element && ktArrayContainsObject(element->actions, action))
            return manager;
    }
    return nullptr;
}

void ActionManager::deleteHashElement(_hashElement* element)
{
    // Unlinked before anything is released, so code run by dying actions or the dying
    // target cannot find the entry any more, nor a walk step onto it.
    if (element == _nextTarget)
        _nextTarget = static_cast<_hashElement*>(element->hh.next);
    HASH_DEL(_targets, element);
    ktArrayFree(element->actions);
    Node* target = element->target;
    delete element;
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    // One action object keeps one target and one clock: a second start would take it from the
    // node it runs on, which then points at a target it no longer holds.
    if (action->_managed) {
        refuseCall("ActionManager::addAction", "the action is already running; clone() it to run it again");
        return;
    }
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (!element) {
        element = new (std::nothrow) _hashElement();
        if (!element)
            return;
        element->actions = ktArrayNew(kActionArrayCapacity);
        if (!element->actions) {
            delete element;
            return;
        }
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }

    // Doubles the capacity when full.
    ktArrayAppendObjectWithResize(element->actions, action);
    action->_managed = true;
    action->startWithTarget(target);
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element)
{
    Action* action = actionAt(element, index);
    if (action == element->currentAction && !element->currentActionSalvaged) {
        // Being stepped right now: kept alive until its step returns.
        action->retain();
        element->currentActionSalvaged = true;
    }

    // Released only once the bookkeeping is done; its destruction may come back here.
    ktArrayRemoveObjectAtIndex(element->actions, index, false);
    action->_managed = false;
    action->halt();
    if (element->actionIndex >= index)
        element->actionIndex--;

    if (element->actions->num == 0) {
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
    action->release();
}

void ActionManager::removeAllActions()
{
    // A released target's destructor may remove other entries, the next one included: start
    // again from the first each time. The entry being stepped stays until its turn ends.
    for (_hashElement* element = _targets; element;) {
        if (element == _currentTarget && element->actions->num == 0) {
            element = static_cast<_hashElement*>(element->hh.next);
            continue;
        }
        removeAllActionsFromTarget(element->target);
        element = _targets;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    takeAllOff(target, true);
}

void ActionManager::removeAllActionsAtCleanup(Node* target)
{
    takeAllOff(target, false);
}

void ActionManager::takeAllOff(Node* target, bool haltCurrent)
{
    if (!target)
        return;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (!element)
        return;

    Action* const current = element->currentAction;
    if (current && !element->currentActionSalvaged && ktArrayContainsObject(element->actions, current)) {
        current->retain();
        element->currentActionSalvaged = true;
    }

    for (ssize_t i = 0; i < element->actions->num; ++i) {
        if (Action* action = actionAt(element, i)) {
            action->_managed = false;
            if (action != current)
                action->halt();
        }
    }
    // Halted even when a cleanup earlier in its step took it off: an explicit stop ends it at once.
    if (current && haltCurrent)
        current->halt();
    ktArrayRemoveAllObjects(element->actions); // last first

    if (_currentTarget == element)
        _currentTargetSalvaged = true;
    else
        deleteHashElement(element);
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    Node* target = action->getOriginalTarget();
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (!element)
        return;
    ssize_t index = ktArrayGetIndexOfObject(element->actions, action);
    if (index != -1)
        removeActionAtIndex(index, element);
    else if (action == unlistedCurrent(element))
        action->halt();
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (!element)
        return;
    for (ssize_t i = 0; i < element->actions->num; ++i) {
        if (tagged(actionAt(element, i), tag, target)) {
            removeActionAtIndex(i, element);
            return;
        }
    }
    if (Action* current = unlistedCurrent(element); tagged(current, tag, target))
        current->halt();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (!element)
        return;
    if (Action* current = unlistedCurrent(element); tagged(current, tag, target))
        current->halt();
    // The entry may be deleted with its last action; the limit reaches 0 exactly then.
    ssize_t limit = element->actions->num;
    for (ssize_t i = 0; i < limit;) {
        if (tagged(actionAt(element, i), tag, target)) {
            removeActionAtIndex(i, element);
            --limit;
        } else {
            ++i;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (!element)
        return nullptr;
    for (ssize_t i = 0; i < element->actions->num; ++i) {
        Action* action = actionAt(element, i);
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    return element ? element->actions->num : 0;
}

void ActionManager::pauseTarget(Node* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (element)
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    if (element)
        element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (_hashElement* element = _targets; element; element = static_cast<_hashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume)
{
    for (Node* node : targetsToResume)
        resumeTarget(node);
}

void ActionManager::update(float dt)
{
    for (_hashElement* element = _targets; element; element = _nextTarget) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            for (element->actionIndex = 0; element->actionIndex < element->actions->num; element->actionIndex++) {
                element->currentAction = actionAt(element, element->actionIndex);
                if (!element->currentAction)
                    continue;
                element->currentActionSalvaged = false;

                element->currentAction->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed during its own step: drop the reference that kept it alive. A cleanup
                    // let it finish that step; it ends now, unless the step ran it again.
                    if (!element->currentAction->_managed)
                        element->currentAction->halt();
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    element->currentAction->stop();
                    Action* action = element->currentAction;
                    if (element->currentActionSalvaged) {
                        // Its stop removed it already.
                        action->release();
                    } else {
                        element->currentAction = nullptr;
                        removeAction(action);
                    }
                }
                element->currentAction = nullptr;
            }
        }

        // Read only now: entries deleted during this turn are already unlinked. Deleting this one
        // releases its target, whose destructor may delete more: those move the walk along.
        _nextTarget = static_cast<_hashElement*>(element->hh.next);
        _currentTarget = nullptr;
        if (_currentTargetSalvaged && element->actions->num == 0)
            deleteHashElement(element);
    }
    _nextTarget = nullptr;
}

void stopFromOutside(Action* action)
{
    if (!action)
        return;
    // Taking it off may drop the last reference but for the caller's.
    action->retain();
    if (ActionManager* manager = action->_managed ? ActionManager::listing(action) : nullptr) {
        // Stopped while the manager still holds its node, which taking it off may free.
        action->stop();
        manager->removeAction(action);
    } else if (action->running()) {
        // A part of a running composite: its node is held by what runs the composite.
        action->halt();
        action->stop();
    }
    action->release();
}

} // namespace kite
