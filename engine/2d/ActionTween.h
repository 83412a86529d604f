#pragma once

#include <string>

#include "2d/Action.h"

namespace kite {

class Node;

// What a node implements, besides Node, to have named properties driven by ActionTween.
class ActionTweenDelegate
{
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void applyTweenValue(float value, const std::string& key) = 0;
};

// Hands its target's applyTweenValue the value of one named property every frame, ending
// exactly on the end value. A target that is no ActionTweenDelegate gets nothing.
class ActionTween : public ActionInterval
{
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    // From and to swapped; the key kept.
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float dt) override;

protected:
    ActionTween() = default;
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
};

} // namespace kite
