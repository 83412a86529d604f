/*
 * Checks that an easing wrapper bends the progress it receives through a curve and hands the
 * result to the action inside it. Many cases wrap a recording action: the test starts, updates and
 * stops the wrapper, then compares the last value the inner action received with the curve
 * computed directly. Reversed and cloned wrappers are recognised by their dynamic type and by the
 * name of the recorder inside. The other tests use real or journalled actions to see how eased
 * progress, duration and stopping behave in a sequence and under a manager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/ActionProbes.h"

#include "2d/ActionComposite.h"
#include "2d/ActionEase.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Node.h"
#include "2d/TweenFunction.h"
#include "base/AutoreleasePool.h"

using namespace kite;
using kite::test::Journal;
using kite::test::JournalInterval;

namespace {

// Keeps the progress values it is given; its reverse and clone are new recorders that say so.
class Recorder : public ActionInterval
{
public:
    // The recorder is autoreleased, so it lasts only until the pool is cleared unless something
    // retains it. With the default name, reversing gives "inner reversed" and cloning "inner
    // clone".
    static Recorder* create(float duration, const std::string& name = "inner")
    {
        auto* action = new Recorder();
        action->initWithDuration(duration);
        action->name = name;
        action->autorelease();
        return action;
    }
    void update(float time) override { values.push_back(time); }
    // Recorded values are not carried over, so whatever a copy holds came from its own updates.
    Recorder* clone() const override { return create(_duration, name + " clone"); }
    Recorder* reverse() const override { return create(_duration, name + " reversed"); }
    // -100 stands for "no update arrived". The curve values compared here stay far from it, so a
    // missing call fails the comparison.
    float last() const { return values.empty() ? -100.f : values.back(); }

    std::vector<float> values;
    std::string name;
};

// The cast is unchecked: use this only on an ease whose inner action is a Recorder.
Recorder* innerOf(ActionEase* ease)
{
    return static_cast<Recorder*>(ease->getInnerAction());
}

class ActionEaseTest : public ::testing::Test
{
protected:
    void SetUp() override { node = Node::create(); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    Node* node = nullptr;
};

// One table row: how to wrap an action, the curve expected from the wrapper, and the dynamic type
// its reverse must have. The type can be kept as a reference because type_info objects last for
// the whole program.
struct EaseCase
{
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    const std::type_info& reverseType;
};

// Builds a row for an ease whose create takes only the action and whose curve takes only the time.
// EASE(EaseSineIn, sineEaseIn, EaseSineOut) gives the label "EaseSineIn", the curve
// tweenfunc::sineEaseIn and the reverse type EaseSineOut. Eases with a rate or period are written
// out by hand.
#define EASE(Class, curveFunction, Reverse)                                                                             \
    EaseCase                                                                                                            \
    {                                                                                                                   \
#Class,                                                                                                         \
            [](ActionInterval * a)                                                                                      \
                 -> ActionEase* { return Class::create(a); },                                                           \
                                                           [](float                                                     \
                                                                  t) { return tweenfunc::curveFunction(t); },           \
                                                                                                           typeid(      \
                                                                                                               Reverse) \
    }

TEST_F(ActionEaseTest, EveryEaseHandsItsCurveToTheInnerActionAndReversesToItsPartner)
{
    // The reverse depends on the family: exponential, sine, elastic, bounce and back eases swap In
    // and Out, while the rated, quadratic, quartic, quintic, circle and cubic ones reverse to
    // their own type. InOut eases keep their type.
    const EaseCase cases[] = {
        {"EaseIn 2", [](ActionInterval* a) -> ActionEase* { return EaseIn::create(a, 2.f); },
         [](float t) { return tweenfunc::easeIn(t, 2.f); }, typeid(EaseIn)},
        {"EaseOut 3", [](ActionInterval* a) -> ActionEase* { return EaseOut::create(a, 3.f); },
         [](float t) { return tweenfunc::easeOut(t, 3.f); }, typeid(EaseOut)},
        {"EaseInOut 2.5", [](ActionInterval* a) -> ActionEase* { return EaseInOut::create(a, 2.5f); },
         [](float t) { return tweenfunc::easeInOut(t, 2.5f); }, typeid(EaseInOut)},
        EASE(EaseExponentialIn, expoEaseIn, EaseExponentialOut),
        EASE(EaseExponentialOut, expoEaseOut, EaseExponentialIn),
        EASE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut),
        EASE(EaseSineIn, sineEaseIn, EaseSineOut),
        EASE(EaseSineOut, sineEaseOut, EaseSineIn),
        EASE(EaseSineInOut, sineEaseInOut, EaseSineInOut),
        {"EaseElasticIn", [](ActionInterval* a) -> ActionEase* { return EaseElasticIn::create(a); },
         [](float t) { return tweenfunc::elasticEaseIn(t, 0.3f); }, typeid(EaseElasticOut)},
        {"EaseElasticOut 0.5", [](ActionInterval* a) -> ActionEase* { return EaseElasticOut::create(a, 0.5f); },
         [](float t) { return tweenfunc::elasticEaseOut(t, 0.5f); }, typeid(EaseElasticIn)},
        {"EaseElasticInOut 0.4", [](ActionInterval* a) -> ActionEase* { return EaseElasticInOut::create(a, 0.4f); },
         [](float t) { return tweenfunc::elasticEaseInOut(t, 0.4f); }, typeid(EaseElasticInOut)},
        EASE(EaseBounceIn, bounceEaseIn, EaseBounceOut),
        EASE(EaseBounceOut, bounceEaseOut, EaseBounceIn),
        EASE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut),
        EASE(EaseBackIn, backEaseIn, EaseBackOut),
        EASE(EaseBackOut, backEaseOut, EaseBackIn),
        EASE(EaseBackInOut, backEaseInOut, EaseBackInOut),
        EASE(EaseQuadraticActionIn, quadraticIn, EaseQuadraticActionIn),
        EASE(EaseQuadraticActionOut, quadraticOut, EaseQuadraticActionOut),
        EASE(EaseQuadraticActionInOut, quadraticInOut, EaseQuadraticActionInOut),
        EASE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn),
        EASE(EaseQuarticActionOut, quartEaseOut, EaseQuarticActionOut),
        EASE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut),
        EASE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn),
        EASE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut),
        EASE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut),
        EASE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn),
        EASE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut),
        EASE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut),
        EASE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn),
        EASE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut),
        EASE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut),
    };
    for (const EaseCase& c : cases) {
        ActionEase* ease = c.make(Recorder::create(2.f));
        ASSERT_NE(ease, nullptr) << c.name;
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.f) << c.name;
        ease->startWithTarget(node);
        EXPECT_EQ(innerOf(ease)->getTarget(), node) << c.name;
        // Both ends and three points between them go straight to update, without a manager, so the
        // result depends on the curve alone.
        for (float t : {0.f, 0.2f, 0.5f, 0.9f, 1.f}) {
            ease->update(t);
            EXPECT_FLOAT_EQ(innerOf(ease)->last(), c.curve(t)) << c.name << " at " << t;
        }
        ease->stop();
        EXPECT_EQ(innerOf(ease)->getTarget(), nullptr) << c.name;

        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr) << c.name;
        // Dereferencing makes typeid report the dynamic type; for the pointer itself it would be
        // ActionEase* in each row.
        EXPECT_EQ(typeid(*reversed), c.reverseType) << c.name;
        EXPECT_EQ(innerOf(reversed)->name, "inner reversed") << c.name;

        ActionEase* copy = ease->clone();
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_EQ(typeid(*copy), typeid(*ease)) << c.name;
        EXPECT_EQ(innerOf(copy)->name, "inner clone") << c.name;
        // The copy is run too, because a matching type would not reveal a lost parameter: an
        // elastic copy that fell back from period 0.5 to 0.3 would give another value here.
        copy->startWithTarget(node);
        copy->update(0.3f);
        EXPECT_FLOAT_EQ(innerOf(copy)->last(), c.curve(0.3f)) << c.name << " clone";
    }
}

TEST_F(ActionEaseTest, ParametersAcrossReverseAndClone)
{
    // Reversing a rated In or Out ease inverts the rate: 2 becomes 1/2 = 0.5, and reversing again
    // gives 1/0.5 = 2. EaseOut turns 4 into 0.25, while EaseInOut keeps its 3.
    auto* in = EaseIn::create(Recorder::create(1.f), 2.f);
    auto* reversed = static_cast<EaseIn*>(in->reverse());
    EXPECT_FLOAT_EQ(reversed->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<EaseIn*>(reversed->reverse())->getRate(), 2.f);
    EXPECT_FLOAT_EQ(static_cast<EaseOut*>(EaseOut::create(Recorder::create(1.f), 4.f)->reverse())->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<EaseInOut*>(EaseInOut::create(Recorder::create(1.f), 3.f)->reverse())->getRate(), 3.f);

    auto* out = EaseOut::create(Recorder::create(1.f), 3.f);
    EaseOut* copy = out->clone();
    EXPECT_FLOAT_EQ(copy->getRate(), 3.f);
    EXPECT_NE(copy->getInnerAction(), out->getInnerAction());
    // Changed on the original after copying, so a copy that still reads 3 shows that the rate is
    // not shared.
    out->setRate(5.f);
    EXPECT_FLOAT_EQ(copy->getRate(), 3.f);

    auto* elastic = EaseElasticIn::create(Recorder::create(1.f));
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    // The cast goes to the common elastic base because the reverse of an In ease is an Out ease.
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(elastic->reverse())->getPeriod(), 0.3f);
    elastic->setPeriod(0.7f);
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(elastic->reverse())->getPeriod(), 0.7f);
    EXPECT_FLOAT_EQ(elastic->clone()->getPeriod(), 0.7f);

    // A period of 0 eases like the default one instead of dividing by it.
    auto* zero = EaseElasticOut::create(Recorder::create(1.f), 0.f);
    zero->startWithTarget(node);
    zero->update(0.4f);
    EXPECT_FLOAT_EQ(innerOf(zero)->last(), tweenfunc::elasticEaseOut(0.4f, 0.3f));
}

TEST_F(ActionEaseTest, BezierEaseUsesItsControlValues)
{
    auto* bezier = EaseBezierAction::create(Recorder::create(1.f));
    bezier->startWithTarget(node);
    bezier->update(0.5f);
    EXPECT_FLOAT_EQ(innerOf(bezier)->last(), 0.f); // all four start at 0
    bezier->setBezierParamer(0.f, 0.2f, 0.9f, 1.f);
    for (float t : {0.f, 0.25f, 0.5f, 1.f}) {
        bezier->update(t);
        EXPECT_FLOAT_EQ(innerOf(bezier)->last(), tweenfunc::bezieratFunction(0.f, 0.2f, 0.9f, 1.f, t));
    }
    struct Made
    {
        EaseBezierAction* action;
        float p[4];
    };
    // The reverse uses the control values in opposite order, so 0, 0.2, 0.9, 1 becomes 1, 0.9,
    // 0.2, 0; the clone keeps the order.
    const Made made[] = {{bezier->reverse(), {1.f, 0.9f, 0.2f, 0.f}}, {bezier->clone(), {0.f, 0.2f, 0.9f, 1.f}}};
    for (const Made& m : made) {
        m.action->startWithTarget(node);
        m.action->update(0.25f);
        EXPECT_FLOAT_EQ(innerOf(m.action)->last(), tweenfunc::bezieratFunction(m.p[0], m.p[1], m.p[2], m.p[3], 0.25f))
            << innerOf(m.action)->name;
        // At progress 1 a Bezier curve equals its fourth value, so the reverse ends on 0 and the
        // clone on 1.
        m.action->update(1.f);
        EXPECT_FLOAT_EQ(innerOf(m.action)->last(), m.p[3]) << innerOf(m.action)->name; // ends on the last value
    }
}

TEST_F(ActionEaseTest, NegativeProgressReachesASequenceUnchanged)
{
    Journal journal;
    // Two actions of 1 second split the sequence at 0.5, so A's share of the progress is divided
    // by 0.5. Clamping the negative value to 0 on the way would fail the last check.
    auto* ease = EaseBackIn::create(Sequence::create(JournalInterval::create("A", 1.f, &journal),
                                                     JournalInterval::create("B", 1.f, &journal), nullptr));
    ease->startWithTarget(node);
    ease->update(0.2f);
    // Exactly two entries, A's start and its update: B must not have been touched.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], "A start");
    // backEaseIn(0.2) ≈ -0.0464; the first half of the sequence maps it to twice that.
    EXPECT_NEAR(std::stof(journal[1].substr(2)), tweenfunc::backEaseIn(0.2f) * 2.f, 1e-5f);
}

TEST_F(ActionEaseTest, OnlyTheWrappersTimeCounts)
{
    ActionManager* manager = new ActionManager();
    Node* moved = Node::create();
    MoveBy* move = MoveBy::create(1.f, Vec2(100.f, 0.f));
    auto* ease = EaseIn::create(move, 2.f);
    move->setDuration(10.f); // the ease keeps the duration it was made with
    EXPECT_FLOAT_EQ(ease->getDuration(), 1.f);
    manager->addAction(ease, moved, false);
    // The first step only sets the elapsed time to 0, so this call uses it up. The next 0.5 is
    // then half of the ease's 1 second, and rate 2 gives 0.5 * 0.5 = 0.25, or 25 of the 100 units.
    manager->update(0.f);
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(moved->getPositionX(), 25.f);
    EXPECT_FLOAT_EQ(move->getElapsed(), 0.f); // never stepped itself
    // Elapsed time reaches 1, so the move lands on 100 and the manager drops the ease. If the
    // inner duration of 10 counted, it would still be running.
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(moved->getPositionX(), 100.f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(moved), 0);
    EXPECT_EQ(move->getTarget(), nullptr); // stopped along with the ease
    manager->release();
}

TEST_F(ActionEaseTest, NothingToWrapOrNoReverse)
{
    // With nothing to wrap, create returns null instead of an ease without an inner action, so
    // callers have to check the result.
    EXPECT_EQ(EaseIn::create(nullptr, 2.f), nullptr);
    EXPECT_EQ(EaseSineOut::create(nullptr), nullptr);
    EXPECT_EQ(EaseElasticIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
    // An inner action that cannot reverse gives no reverse.
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1.f, Vec2(1.f, 1.f)))->reverse(), nullptr);
    EXPECT_EQ(EaseIn::create(MoveTo::create(1.f, Vec2(1.f, 1.f)), 2.f)->reverse(), nullptr);
}

} // namespace
