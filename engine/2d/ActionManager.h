#pragma once

#include <sys/types.h>

#include "base/Ref.h"
#include "base/Vector.h"

namespace kite {

class Action;
class Node;
struct _hashElement;

// Owns every running action and steps them once per frame, node by node in the order the
// nodes first got an action. The action being stepped and the node entry being visited both
// survive when that step removes them, and the walk goes on past any entry removed meanwhile,
// the next one included (a released target's destructor may remove its children's). Main thread
// only.
class ActionManager : public Ref
{
public:
    ActionManager();
    ~ActionManager() override;

    // The entry of a new target takes the paused flag; an existing entry keeps its own.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every running target and gives exactly those targets back.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targetsToResume);

    void update(float dt);

protected:
    friend class Node;
    friend void stopFromOutside(Action* action);
    // The manager that lists the action, among all alive.
    static ActionManager* listing(Action* action);
    // A node's cleanup takes its actions off; unlike a stop, it lets the one being stepped finish
    // the step it is in, so what comes at that moment after a RemoveSelf still runs.
    void removeAllActionsAtCleanup(Node* target);
    void takeAllOff(Node* target, bool haltCurrent);
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void deleteHashElement(_hashElement* element);

    _hashElement* _targets = nullptr;
    _hashElement* _currentTarget = nullptr;
    // Where the walk goes on; moved along when that entry is deleted.
    _hashElement* _nextTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

// Stops an action as a caller from outside it means to: stopped and taken off the manager that
// lists it, as a node's stopAction takes it off, so that nothing steps it again. A part of a running
// composite ends the step it may be in and is stopped; its composite drives it no more until it
// starts it again. An action that runs nowhere (never run, done, or taken off) is left as it is.
void stopFromOutside(Action* action);

} // namespace kite
