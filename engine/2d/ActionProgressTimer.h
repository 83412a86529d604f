#pragma once

#include "2d/Action.h"

namespace kite {

class Node;

// Drive the percentage of a ProgressTimer target. On any other target they change nothing but
// still run their time.

// From the timer's percentage at start to a given one.
class ProgressTo : public ActionInterval
{
public:
    static ProgressTo* create(float duration, float percent);

    ProgressTo* clone() const override;
    ProgressTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    ProgressTo() = default;
    bool initWithDuration(float duration, float percent);

    float _to = 0.0f;
    float _from = 0.0f;
};

class ProgressFromTo : public ActionInterval
{
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // From and to swapped.
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    ProgressFromTo() = default;
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    float _to = 0.0f;
    float _from = 0.0f;
};

} // namespace kite
