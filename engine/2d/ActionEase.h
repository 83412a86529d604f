/*
 * Declares actions that change the pace of another action but not its length or its effect on the
 * node. ActionEase holds the inner action and forwards start, stop and halt to it; the concrete
 * classes add a curve in update and know how to copy and reverse themselves. Intermediate bases
 * carry the rate or the period, which update reads afresh each time. An ease is obtained from the
 * static create of a concrete class, as the constructors are protected, and it can itself be
 * wrapped by another ease.
 */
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
    // Gives the action itself, not a copy: it is the one this ease runs, so starting or stopping
    // it from outside interferes with the ease.
    virtual ActionInterval* getInnerAction();

    // Only a fallback for the bases, which cannot be created. A new concrete ease has to override
    // both this and reverse(), or its copies come out as null without a compile error.
    ActionEase* clone() const override { return nullptr; }
    // Typed as the common base because the reverse can be of another class: an EaseSineIn gives an
    // EaseSineOut.
    ActionEase* reverse() const override { return nullptr; }
    // Needs an inner action, which any ease handed out by create has.
    void startWithTarget(Node* target) override;
    void stop() override;
    // Eases nest, and the outer curve is applied first: an EaseIn of rate 2 around an EaseIn of
    // rate 3 turns 0.5 into 0.25, and the inner one turns that into about 0.016.
    void update(float time) override;

protected:
    // Protected here and in the derived classes, so that no ease exists outside create without
    // having gone through initWithAction.
    ActionEase() = default;
    ~ActionEase() override;
    // The base class does not know _inner, so a halt reaches the inner action only through this
    // override.
    void haltInner() override { haltChild(_inner); }
    // False for a null inner action.
    bool initWithAction(ActionInterval* action);

    // Set once by initWithAction and not exchanged afterwards; there is no setter, since the
    // duration was taken from this very action.
    ActionInterval* _inner = nullptr; // retained
};

// The ease curves with a rate: t^rate and their mirrors.
class EaseRateAction : public ActionEase
{
public:
    // Works during a run too, but the progress then jumps: an EaseIn at 0.5 goes from 0.25 to
    // 0.125 when the rate changes from 2 to 3. The running time stays the same.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;
    bool initWithAction(ActionInterval* action, float rate);

    // The 0 is only a placeholder until initWithAction stores the rate given to create.
    float _rate = 0.0f;
};

// Holds the period for the three elastic eases. Their clones and reverses take it along, so a
// period changed by setPeriod is kept in both.
class EaseElastic : public ActionEase
{
public:
    // Read by the next update, so a change in the middle of a run can make the progress jump.
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    EaseElastic() = default;
    bool initWithAction(ActionInterval* action, float period);

    // Overwritten in each create, so changing this value alone does not change the default callers
    // get; that one stands in the create declarations of the elastic eases.
    float _period = 0.3f;
};

// Adds no state or behavior of its own; it gives the three bounce eases a common type.
class EaseBounce : public ActionEase
{
protected:
    EaseBounce() = default;
};

// t^rate; reversed with 1/rate.
class EaseIn : public EaseRateAction
{
public:
    // Null for a null action. For a rate above 1 the start is slow: with rate 2, a quarter of the
    // time gives a progress of 0.0625.
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseIn() = default;
};

// t^(1/rate); reversed with 1/rate.
class EaseOut : public EaseRateAction
{
public:
    // Takes the rate as EaseIn does, but applies its inverse: rate 2 turns 0.25 into 0.5, a fast
    // start. An EaseOut of rate 2 thus follows the same curve as an EaseIn of rate 0.5.
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseOut() = default;
};

// Reversed with the same rate.
class EaseInOut : public EaseRateAction
{
public:
    // The rate needs no inversion for the reverse, since an in-out curve has the same shape seen
    // from either end.
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseInOut() = default;
};

// The exponential, sine, elastic, bounce and back eases swap in and out when reversed.
class EaseExponentialIn : public ActionEase
{
public:
    // The members of this and the other eases without a parameter come from one KITE_DEFINE_EASE
    // line each in ActionEase.cpp. A changed signature here has to be matched in that macro, and a
    // new ease needs both a class and a line.
    static EaseExponentialIn* create(ActionInterval* action);
    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialIn() = default;
};

class EaseExponentialOut : public ActionEase
{
public:
    // Takes an action that should not be running elsewhere, as the ease starts and stops it
    // itself.
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialOut() = default;
};

// Has no counterpart to swap with: its reverse is of this same class, around the reversed inner
// action. The sine, elastic, bounce and back in-out eases do likewise.
class EaseExponentialInOut : public ActionEase
{
public:
    static EaseExponentialInOut* create(ActionInterval* action);
    EaseExponentialInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialInOut() = default;
};

class EaseSineIn : public ActionEase
{
public:
    static EaseSineIn* create(ActionInterval* action);
    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineIn() = default;
};

class EaseSineOut : public ActionEase
{
public:
    // Reversing twice leads back to this class, with the inner action reversed twice as well.
    static EaseSineOut* create(ActionInterval* action);
    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineOut() = default;
};

class EaseSineInOut : public ActionEase
{
public:
    static EaseSineInOut* create(ActionInterval* action);
    EaseSineInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineInOut() = default;
};

class EaseElasticIn : public EaseElastic
{
public:
    // The default period is repeated in the three elastic creates and has to be changed in all of
    // them together.
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    EaseElasticIn* clone() const override;
    // Gives an EaseElasticOut with the same period; unlike a rate, the period is not inverted.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticIn() = default;
};

class EaseElasticOut : public EaseElastic
{
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticOut() = default;
};

class EaseElasticInOut : public EaseElastic
{
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticInOut() = default;
};

class EaseBounceIn : public EaseBounce
{
public:
    static EaseBounceIn* create(ActionInterval* action);
    EaseBounceIn* clone() const override;
    // Returned as ActionEase although the result is an EaseBounceOut, so code that needs the
    // bounce type has to cast.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceIn() = default;
};

class EaseBounceOut : public EaseBounce
{
public:
    static EaseBounceOut* create(ActionInterval* action);
    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceOut() = default;
};

class EaseBounceInOut : public EaseBounce
{
public:
    static EaseBounceInOut* create(ActionInterval* action);
    EaseBounceInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceInOut() = default;
};

class EaseBackIn : public ActionEase
{
public:
    static EaseBackIn* create(ActionInterval* action);
    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase
{
public:
    static EaseBackOut* create(ActionInterval* action);
    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackOut() = default;
};

class EaseBackInOut : public ActionEase
{
public:
    static EaseBackInOut* create(ActionInterval* action);
    EaseBackInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackInOut() = default;
};

// The quadratic, quartic, quintic, circle and cubic eases keep their class when reversed.
class EaseQuadraticActionIn : public ActionEase
{
public:
    // One inner action belongs to one ease: create retains it rather than cloning it, so a second
    // ease around it needs a clone.
    static EaseQuadraticActionIn* create(ActionInterval* action);
    EaseQuadraticActionIn* clone() const override;
    // The same curve drives both directions: with t^2, half the time gives a progress of 0.25 in
    // the reversed action too.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionIn() = default;
};

class EaseQuadraticActionOut : public ActionEase
{
public:
    static EaseQuadraticActionOut* create(ActionInterval* action);
    EaseQuadraticActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionOut() = default;
};

class EaseQuadraticActionInOut : public ActionEase
{
public:
    static EaseQuadraticActionInOut* create(ActionInterval* action);
    EaseQuadraticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionInOut() = default;
};

class EaseQuarticActionIn : public ActionEase
{
public:
    static EaseQuarticActionIn* create(ActionInterval* action);
    EaseQuarticActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionIn() = default;
};

class EaseQuarticActionOut : public ActionEase
{
public:
    static EaseQuarticActionOut* create(ActionInterval* action);
    EaseQuarticActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionOut() = default;
};

class EaseQuarticActionInOut : public ActionEase
{
public:
    static EaseQuarticActionInOut* create(ActionInterval* action);
    EaseQuarticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionInOut() = default;
};

class EaseQuinticActionIn : public ActionEase
{
public:
    static EaseQuinticActionIn* create(ActionInterval* action);
    EaseQuinticActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionIn() = default;
};

class EaseQuinticActionOut : public ActionEase
{
public:
    static EaseQuinticActionOut* create(ActionInterval* action);
    EaseQuinticActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionOut() = default;
};

class EaseQuinticActionInOut : public ActionEase
{
public:
    static EaseQuinticActionInOut* create(ActionInterval* action);
    EaseQuinticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionInOut() = default;
};

class EaseCircleActionIn : public ActionEase
{
public:
    static EaseCircleActionIn* create(ActionInterval* action);
    EaseCircleActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionIn() = default;
};

class EaseCircleActionOut : public ActionEase
{
public:
    static EaseCircleActionOut* create(ActionInterval* action);
    EaseCircleActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionOut() = default;
};

class EaseCircleActionInOut : public ActionEase
{
public:
    static EaseCircleActionInOut* create(ActionInterval* action);
    EaseCircleActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionInOut() = default;
};

class EaseCubicActionIn : public ActionEase
{
public:
    // The duration stays that of the inner action; the curve only spreads the progress differently
    // over it, t^3 giving 0.125 at half time.
    static EaseCubicActionIn* create(ActionInterval* action);
    EaseCubicActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionIn() = default;
};

class EaseCubicActionOut : public ActionEase
{
public:
    static EaseCubicActionOut* create(ActionInterval* action);
    EaseCubicActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionOut() = default;
};

class EaseCubicActionInOut : public ActionEase
{
public:
    static EaseCubicActionInOut* create(ActionInterval* action);
    EaseCubicActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionInOut() = default;
};

// The cubic Bezier of four control values; the last one is where it ends. Create leaves all
// four at 0 until setBezierParamer.
class EaseBezierAction : public ActionEase
{
public:
    // An ease run without setBezierParamer hands its inner action a progress of 0 on each update,
    // the last one included, so the action never advances.
    static EaseBezierAction* create(ActionInterval* action);

    // For a run that ends at the inner action's normal end, p3 has to be 1, and p0 has to be 0 for
    // it to begin at the normal start. p1 and p2 shape the way between and are in general not
    // reached.
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    // Copies the control values along with the inner action, so later changes to one ease leave
    // the other alone.
    EaseBezierAction* clone() const override;
    // The control values in reverse order.
    EaseBezierAction* reverse() const override;
    // Uses the progress directly as the curve parameter; the four values are results, not points
    // with a time of their own.
    void update(float time) override;

protected:
    EaseBezierAction() = default;

    // The result at progress 0, while _p3 is the result at progress 1; the two between weigh in
    // with 3t(1-t)^2 and 3t^2(1-t).
    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

} // namespace kite
