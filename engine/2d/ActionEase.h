#pragma once

#include "2d/Action.h"

namespace kite {

class Node;

// Wraps an interval action and hands it an eased progress each frame; the duration is the inner
// action's at creation. Only the wrapper's time counts: the inner action is updated, never
// stepped. Curves are not clamped, so some hand the inner action values outside [0, 1].
// reverse() wraps the inner action's reverse, and gives null when the inner action has none.
class ActionEase : public ActionInterval
{
public:
    virtual ActionInterval* getInnerAction();

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    ActionEase() = default;
    ~ActionEase() override;
    // False for a null inner action.
    bool initWithAction(ActionInterval* action);

    ActionInterval* _inner = nullptr; // retained
};

// The ease curves with a rate: t^rate and their mirrors.
class EaseRateAction : public ActionEase
{
public:
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;
    bool initWithAction(ActionInterval* action, float rate);

    float _rate = 0.0f;
};

class EaseElastic : public ActionEase
{
public:
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    EaseElastic() = default;
    bool initWithAction(ActionInterval* action, float period);

    float _period = 0.3f;
};

class EaseBounce : public ActionEase
{
protected:
    EaseBounce() = default;
};

#define KITE_EASE_WITH_RATE(Name)                                                                                      \
    class Name : public EaseRateAction                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        static Name* create(ActionInterval* action, float rate);                                                       \
        Name* clone() const override;                                                                                  \
        ActionEase* reverse() const override;                                                                          \
        void update(float time) override;                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        Name() = default;                                                                                              \
    };

#define KITE_EASE_WITH_PERIOD(Name)                                                                                    \
    class Name : public EaseElastic                                                                                    \
    {                                                                                                                  \
    public:                                                                                                            \
        static Name* create(ActionInterval* action, float period = 0.3f);                                              \
        Name* clone() const override;                                                                                  \
        ActionEase* reverse() const override;                                                                          \
        void update(float time) override;                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        Name() = default;                                                                                              \
    };

#define KITE_EASE(Name, Base)                                                                                          \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        static Name* create(ActionInterval* action);                                                                   \
        Name* clone() const override;                                                                                  \
        ActionEase* reverse() const override;                                                                          \
        void update(float time) override;                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        Name() = default;                                                                                              \
    };

// t^rate; reversed with 1/rate.
KITE_EASE_WITH_RATE(EaseIn)
// t^(1/rate); reversed with 1/rate.
KITE_EASE_WITH_RATE(EaseOut)
// Reversed with the same rate.
KITE_EASE_WITH_RATE(EaseInOut)

// The exponential, sine, elastic, bounce and back eases swap in and out when reversed.
KITE_EASE(EaseExponentialIn, ActionEase)
KITE_EASE(EaseExponentialOut, ActionEase)
KITE_EASE(EaseExponentialInOut, ActionEase)
KITE_EASE(EaseSineIn, ActionEase)
KITE_EASE(EaseSineOut, ActionEase)
KITE_EASE(EaseSineInOut, ActionEase)
KITE_EASE_WITH_PERIOD(EaseElasticIn)
KITE_EASE_WITH_PERIOD(EaseElasticOut)
KITE_EASE_WITH_PERIOD(EaseElasticInOut)
KITE_EASE(EaseBounceIn, EaseBounce)
KITE_EASE(EaseBounceOut, EaseBounce)
KITE_EASE(EaseBounceInOut, EaseBounce)
KITE_EASE(EaseBackIn, ActionEase)
KITE_EASE(EaseBackOut, ActionEase)
KITE_EASE(EaseBackInOut, ActionEase)

// The quadratic, quartic, quintic, circle and cubic eases keep their class when reversed.
KITE_EASE(EaseQuadraticActionIn, ActionEase)
KITE_EASE(EaseQuadraticActionOut, ActionEase)
KITE_EASE(EaseQuadraticActionInOut, ActionEase)
KITE_EASE(EaseQuarticActionIn, ActionEase)
KITE_EASE(EaseQuarticActionOut, ActionEase)
KITE_EASE(EaseQuarticActionInOut, ActionEase)
KITE_EASE(EaseQuinticActionIn, ActionEase)
KITE_EASE(EaseQuinticActionOut, ActionEase)
KITE_EASE(EaseQuinticActionInOut, ActionEase)
KITE_EASE(EaseCircleActionIn, ActionEase)
KITE_EASE(EaseCircleActionOut, ActionEase)
KITE_EASE(EaseCircleActionInOut, ActionEase)
KITE_EASE(EaseCubicActionIn, ActionEase)
KITE_EASE(EaseCubicActionOut, ActionEase)
KITE_EASE(EaseCubicActionInOut, ActionEase)

#undef KITE_EASE
#undef KITE_EASE_WITH_PERIOD
#undef KITE_EASE_WITH_RATE

// The cubic Bezier of four control values; the last one is where it ends. Create leaves all
// four at 0 until setBezierParamer.
class EaseBezierAction : public ActionEase
{
public:
    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    // The control values in reverse order.
    EaseBezierAction* reverse() const override;
    void update(float time) override;

protected:
    EaseBezierAction() = default;

    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

} // namespace kite
