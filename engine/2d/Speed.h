#pragma once

#include "2d/Action.h"

namespace kite {

class Node;

// Runs an interval action at a rate that can change while it runs (from the next step on).
class Speed : public Action
{
public:
    static Speed* create(ActionInterval* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed);
    ActionInterval* getInnerAction() const { return _innerAction; }
    // Refused while it runs.
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

protected:
    Speed() = default;
    ~Speed() override;
    void haltInner() override { haltChild(_innerAction); }
    bool initWithAction(ActionInterval* action, float speed);

    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;
};

} // namespace kite
