#pragma once

#include <string>

#include "base/Clonable.h"
#include "base/Ref.h"

namespace kite {

class ActionManager;
class Node;

// A timed change applied to one node. The action manager starts it, steps it once per frame
// until it reports done, then stops it. The target is not retained: the manager keeps it alive.
class Action : public Ref, public Clonable
{
public:
    ~Action() override = default;

    virtual std::string description() const;
    Action* clone() const override { return nullptr; }
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt);
    virtual void update(float time);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    // Changes at every start and at every stop from outside (its manager taking it off, or
    // stopFromOutside), and so does that of each action a composite runs under it; a node's cleanup
    // leaves the action being stepped its run. A composite that runs several of its children's
    // steps in one step reads it first and runs no more of them once it changed: a callback stopped
    // the action, or stopped it and ran it again.
    unsigned getRun() const { return _run; }
    // A composite drives its parts through these. A part a script stopped while the composite runs
    // has no node until the composite starts it again, and an update needs one: it is left as it is.
    static void updatePart(Action* part, float time)
    {
        if (part->_target)
            part->update(time);
    }
    static void stepPart(Action* part, float dt)
    {
        if (part->_target)
            part->step(dt);
    }
    // A composite's inner action is swapped only while the composite does not run: the run under
    // way would lose the repetition in progress, or never end. Refused (true) while it runs.
    bool refuseSwapWhileRunning(const char* call) const;
    // Swaps an inner action in. The old one may be on the stack (a callback of it stopped this
    // action and swapped it), so it goes at the end of the frame, not now.
    template <class T> static void swapInner(T*& slot, T* action)
    {
        if (slot && slot != action) {
            slot->retain();
            slot->autorelease();
        }
        ktRetainAssign(slot, action);
    }
    // A composite halts the actions it runs along with itself.
    virtual void haltInner() {}
    static void haltChild(Action* child)
    {
        if (child)
            child->halt();
    }

    Node* _originalTarget = nullptr; // kept after stop
    Node* _target = nullptr;         // null before the first start and after stop
    int _tag = -1;                   // -1: no tag

private:
    friend class ActionManager;
    friend void stopFromOutside(Action* action);
    void halt()
    {
        _run |= 1u;
        haltInner();
    }
    // Started and neither stopped nor halted since: its node is still held by what runs it.
    bool running() const { return _target && (_run & 1u) == 0; }

    // Listed by an action manager: running, so it must not be started on a second node.
    bool _managed = false;
    // Even from a start until a halt makes it odd; each start moves it to the next even value. One
    // field for both keeps actions as small as they were: each frame steps every running one.
    unsigned _run = 0;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action
{
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration);

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

// Lasts its duration: turns elapsed time into a progress from 0 to 1 for update.
class ActionInterval : public FiniteTimeAction
{
public:
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }
    float getAmplitudeRate() const { return 0.0f; }
    void setAmplitudeRate(float amplitudeRate) { (void)amplitudeRate; }

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval() = default;

    // The clock of a step: the first step after a start sets it going without counting its dt.
    void advanceClock(float dt)
    {
        if (_firstTick) {
            _firstTick = false;
            _elapsed = 0.0f;
        } else {
            _elapsed += dt;
        }
    }

    float _elapsed = 0.0f;
    bool _firstTick = true; // the next step starts the clock and does not count its dt
};

// Happens at once, with progress 1.
class ActionInstant : public FiniteTimeAction
{
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return true; }
    void step(float dt) override;
    void update(float time) override { (void)time; }

protected:
    ActionInstant() = default;
};

// Does nothing; pads sequences and spawns built from a single action.
class ExtraAction : public FiniteTimeAction
{
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override { (void)dt; }
    void update(float time) override { (void)time; }

protected:
    ExtraAction() = default;
};

} // namespace kite
