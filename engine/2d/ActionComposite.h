#pragma once

#include <cstdarg>

#include "2d/Action.h"
#include "base/Vector.h"

namespace kite {

class Node;

// Composite actions drive their children through update with a progress derived from their
// own; RepeatForever steps its child with real time, and so do a Sequence, Spawn, Repeat or
// TargetedAction with an endless child (an infinite duration), whose own progress stays 0: a
// finite child before it still takes its time. Children are retained.

// Runs two actions one after the other; longer lists fold from the left: ((a, b), c).
class Sequence : public ActionInterval
{
public:
    // A null-terminated list. A null or empty list is refused (null, with a log line); a
    // single action is paired with an ExtraAction.
    static Sequence* create(FiniteTimeAction* action1, ...);
    static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

protected:
    Sequence() = default;
    void haltInner() override
    {
        haltChild(_actions[0]);
        haltChild(_actions[1]);
    }
    ~Sequence() override;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;   // the first action's share of the duration
    int _last = -1;        // the child updated last: -1 none yet, 0 or 1
    bool _endless = false; // a child never ends: the children are stepped with time
};

// Runs two actions at the same time; the shorter one is padded with a delay.
class Spawn : public ActionInterval
{
public:
    // The same list rules as Sequence.
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

protected:
    Spawn() = default;
    void haltInner() override
    {
        haltChild(_one);
        haltChild(_two);
    }
    ~Spawn() override;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
    bool _endless = false; // both children never end (the shorter is padded): stepped with time
};

// Runs an action a number of times. An instant action is applied at the end of each repetition,
// as many times as the count.
class Repeat : public ActionInterval
{
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // Refused while it runs.
    void setInnerAction(FiniteTimeAction* action);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float dt) override;
    bool isDone() const override;

protected:
    Repeat() = default;
    void haltInner() override { haltChild(_innerAction); }
    ~Repeat() override;

    // Ends the current repetition at its end state and starts the next; false when the end stopped
    // this action.
    bool endRepetition(unsigned run);
    // The progress at which a repetition (from 1) ends.
    float repetitionEnd(unsigned int repetition) const;

    unsigned int _times = 0;
    unsigned int _total = 0;
    float _nextDt = 0.0f; // the progress at which the current repetition ends
    bool _actionInstant = false;
    bool _endless = false; // the first repetition never ends: stepped with time
    FiniteTimeAction* _innerAction = nullptr;
};

// Runs an interval action without end, carrying each round's excess time into the next.
class RepeatForever : public ActionInterval
{
public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() const { return _innerAction; }
    // Refused while it runs.
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }

protected:
    RepeatForever() = default;
    void haltInner() override { haltChild(_innerAction); }
    ~RepeatForever() override;

    ActionInterval* _innerAction = nullptr;
};

class DelayTime : public ActionInterval
{
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float time) override { (void)time; }

protected:
    DelayTime() = default;
};

// Plays a clone of an action backwards; the given action is never touched.
class ReverseTime : public ActionInterval
{
public:
    static ReverseTime* create(FiniteTimeAction* action);
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A clone of the action, played forwards.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    ReverseTime() = default;
    void haltInner() override { haltChild(_other); }
    ~ReverseTime() override;

    FiniteTimeAction* _other = nullptr;
};

// Runs an action on another node than the one it is run on.
class TargetedAction : public ActionInterval
{
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    Node* getForcedTarget() const { return _forcedTarget; }
    // Takes effect from the next start; a run under way goes on on its node.
    void setForcedTarget(Node* forcedTarget);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the inner action only; this action's own target stays set.
    void stop() override;
    void step(float dt) override;
    void update(float time) override;

protected:
    TargetedAction() = default;
    void haltInner() override { haltChild(_action); }
    ~TargetedAction() override;

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr; // retained
    // The node the action was last started on, retained until the run stops: a new forced target
    // takes effect from the next start, and the old one must outlive the run it still serves.
    Node* _runningOn = nullptr;
    bool _endless = false; // the action never ends: stepped with time
};

} // namespace kite
