/*
 * Runs property actions on a real node and checks the values they leave on it. Most end states are
 * reached through the manager, which starts, steps and stops the action. Values at a chosen
 * progress come from starting the action by hand and calling update directly, with no clock
 * involved. The table of end states compares whole-node snapshots, and the later tests work out
 * single values for turns, jumps, curves, blinking, fades and colours. Actions are pooled objects,
 * so a pointer stays usable until the pool is drained, unless a test retains it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/PrintCase.h"

#include "2d/ActionComposite.h"
#include "2d/ActionManager.h"
#include "2d/ActionProperty.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

// Drops the references the current pool holds. Anything made by a create call and not retained
// elsewhere dies here, so no pooled pointer may be used afterwards.
void drainPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class ActionPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new ActionManager();
        node = Node::create();
        // The fixture needs its own reference because a test may drain the pool halfway through
        // and still use the node.
        node->retain();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        // Drained last, so actions and extra nodes pooled during one test do not live on into the
        // next.
        drainPool();
    }
    // Under the manager: the first step starts the clock, then whole-duration steps in halves.
    void runToEnd(Action* action, float duration = 1.f)
    {
        // The duration must be the action's full length: a 2 second sequence passed with 2 gets
        // steps of 0, 1 and 1, so two 1 second parts meet exactly on a step.
        manager->addAction(action, node, false);
        manager->update(0.f);
        manager->update(duration / 2.f);
        manager->update(duration / 2.f);
        // A fatal assertion returns from this helper alone, so the calling test goes on and its
        // later checks still run. An action that has not finished fails here, before its end state
        // is compared.
        ASSERT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }
    // Started by hand and updated with one progress.
    template <typename A> A* at(A* action, float t)
    {
        // The manager never sees the action, so nothing stops it automatically. A test that
        // depends on stop must call it on the returned pointer, which keeps the concrete type and
        // can take further progress values from the same start.
        action->startWithTarget(node);
        action->update(t);
        return action;
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

// A node state with the parts the property actions write.
struct NodeState
{
    Vec3 position;
    float rotationX = 0.f, rotationY = 0.f;
    Vec3 rotation3D;
    float skewX = 0.f, skewY = 0.f;
    float scaleX = 1.f, scaleY = 1.f, scaleZ = 1.f;
    uint8_t opacity = 255;
    Color3B color = Color3B::WHITE;
};

// Copies the values out, so a snapshot stays as it was while actions go on changing the node.
NodeState stateOf(Node* node)
{
    NodeState s;
    s.position = node->getPosition3D();
    s.rotationX = node->getRotationSkewX();
    s.rotationY = node->getRotationSkewY();
    s.rotation3D = node->getRotation3D();
    s.skewX = node->getSkewX();
    s.skewY = node->getSkewY();
    s.scaleX = node->getScaleX();
    s.scaleY = node->getScaleY();
    s.scaleZ = node->getScaleZ();
    s.opacity = node->getOpacity();
    s.color = node->getColor();
    return s;
}

// Floating-point values get a tolerance because they are reached through several steps; opacity
// and colour are whole bytes and must match exactly. The checks are non-fatal, so one run reports
// every field that differs, tagged with the case name.
void expectState(const NodeState& a, const NodeState& b, const std::string& name)
{
    EXPECT_NEAR(a.position.x, b.position.x, 1e-3f) << name;
    EXPECT_NEAR(a.position.y, b.position.y, 1e-3f) << name;
    EXPECT_NEAR(a.position.z, b.position.z, 1e-3f) << name;
    EXPECT_NEAR(a.rotationX, b.rotationX, 1e-3f) << name;
    EXPECT_NEAR(a.rotationY, b.rotationY, 1e-3f) << name;
    EXPECT_NEAR(a.skewX, b.skewX, 1e-3f) << name;
    EXPECT_NEAR(a.skewY, b.skewY, 1e-3f) << name;
    EXPECT_NEAR(a.scaleX, b.scaleX, 1e-4f) << name;
    EXPECT_NEAR(a.scaleY, b.scaleY, 1e-4f) << name;
    EXPECT_NEAR(a.scaleZ, b.scaleZ, 1e-4f) << name;
    EXPECT_EQ(a.opacity, b.opacity) << name;
    EXPECT_EQ(a.color.r, b.color.r) << name;
    EXPECT_EQ(a.color.g, b.color.g) << name;
    EXPECT_EQ(a.color.b, b.color.b) << name;
}

// Every node of these cases starts from the same state.
void prepare(Node* node)
{
    // The axes of each property get different values, so an action that writes the wrong axis, or
    // mixes up two, shows in the comparison. For example, scales of 2, 3 and 4 cannot be swapped
    // unnoticed.
    node->setPosition3D(Vec3(10.f, 20.f, 3.f));
    node->setRotationSkewX(30.f);
    node->setRotationSkewY(40.f);
    node->setSkewX(5.f);
    node->setSkewY(6.f);
    node->setScaleX(2.f);
    node->setScaleY(3.f);
    node->setScaleZ(4.f);
    node->setOpacity(200);
    node->setColor(Color3B(100, 150, 200));
}

// One row of the end state table. The action is built by a function so that each row makes a fresh
// one inside the loop, after the node has been prepared.
struct EndCase
{
    const char* name;
    std::function<ActionInterval*()> make;
    std::function<void(NodeState&)> change; // what the action does to the prepared state
    bool reverses;                          // By classes undo themselves; To classes give null
};
KITE_PRINT_CASE_BY_NAME(EndCase)

TEST_F(ActionPropertyTest, ToAndByEndStatesAndReverses)
{
    // Expected states are written as changes to the prepared node. MoveBy 2D, for example, takes
    // (10, 20, 3) to (15, 16, 3), while MoveTo 2D also overwrites Z.
    const EndCase cases[] = {
        {"MoveBy 2D", [] { return MoveBy::create(1.f, Vec2(5.f, -4.f)); },
         [](NodeState& s) { s.position += Vec3(5.f, -4.f, 0.f); }, true},
        {"MoveBy 3D", [] { return MoveBy::create(1.f, Vec3(5.f, -4.f, 2.f)); },
         [](NodeState& s) { s.position += Vec3(5.f, -4.f, 2.f); }, true},
        {"MoveTo 2D puts Z to 0", [] { return MoveTo::create(1.f, Vec2(-7.f, 8.f)); },
         [](NodeState& s) { s.position = Vec3(-7.f, 8.f, 0.f); }, false},
        {"MoveTo 3D", [] { return MoveTo::create(1.f, Vec3(-7.f, 8.f, 9.f)); },
         [](NodeState& s) { s.position = Vec3(-7.f, 8.f, 9.f); }, false},
        {"RotateBy", [] { return RotateBy::create(1.f, 90.f); },
         [](NodeState& s) {
             // One angle is added to both rotations, so they go from 30 and 40 to 120 and 130 and
             // keep their difference.
             s.rotationX += 90.f;
             s.rotationY += 90.f;
         },
         true},
        {"RotateBy X Y", [] { return RotateBy::create(1.f, 10.f, -20.f); },
         [](NodeState& s) {
             s.rotationX += 10.f;
             s.rotationY -= 20.f;
         },
         true},
        {"RotateTo", [] { return RotateTo::create(1.f, 100.f); },
         [](NodeState& s) {
             // The turns are 70 and 60 degrees. Both are below 180, so the shortest way ends on
             // the destination itself and not on an equivalent angle.
             s.rotationX = 100.f;
             s.rotationY = 100.f;
         },
         false},
        {"RotateTo X Y", [] { return RotateTo::create(1.f, 50.f, 60.f); },
         [](NodeState& s) {
             s.rotationX = 50.f;
             s.rotationY = 60.f;
         },
         false},
        {"SkewBy", [] { return SkewBy::create(1.f, 10.f, -3.f); },
         [](NodeState& s) {
             s.skewX += 10.f;
             s.skewY -= 3.f;
         },
         true},
        {"SkewTo", [] { return SkewTo::create(1.f, 45.f, -30.f); },
         [](NodeState& s) {
             // The changes are 40 and -36, small enough that the short way round leaves the end
             // values as given.
             s.skewX = 45.f;
             s.skewY = -30.f;
         },
         false},
        {"ScaleBy all axes", [] { return ScaleBy::create(1.f, 2.f); },
         [](NodeState& s) {
             s.scaleX *= 2.f;
             s.scaleY *= 2.f;
             s.scaleZ *= 2.f;
         },
         true},
        {"ScaleBy X Y leaves Z", [] { return ScaleBy::create(1.f, 2.f, 3.f); },
         [](NodeState& s) {
             // A missing Z factor counts as 1 here: scales 2, 3 and 4 become 4, 9 and 4. ScaleTo
             // with two values differs, since it moves Z to 1.
             s.scaleX *= 2.f;
             s.scaleY *= 3.f;
         },
         true},
        {"ScaleBy X Y Z", [] { return ScaleBy::create(1.f, 0.5f, 4.f, 0.25f); },
         [](NodeState& s) {
             s.scaleX *= 0.5f;
             s.scaleY *= 4.f;
             s.scaleZ *= 0.25f;
         },
         true},
        {"ScaleTo one value", [] { return ScaleTo::create(1.f, 0.5f); },
         [](NodeState& s) { s.scaleX = s.scaleY = s.scaleZ = 0.5f; }, false},
        {"ScaleTo X Y sets Z to 1", [] { return ScaleTo::create(1.f, 0.5f, 6.f); },
         [](NodeState& s) {
             s.scaleX = 0.5f;
             s.scaleY = 6.f;
             s.scaleZ = 1.f;
         },
         false},
        {"JumpBy", [] { return JumpBy::create(1.f, Vec2(30.f, -10.f), 50.f, 3); },
         [](NodeState& s) { s.position += Vec3(30.f, -10.f, 0.f); }, true},
        {"JumpTo", [] { return JumpTo::create(1.f, Vec2(1.f, 2.f), 50.f, 2); },
         [](NodeState& s) { s.position = Vec3(1.f, 2.f, s.position.z); }, false},
        {"JumpBy with a negative count stores nothing", [] { return JumpBy::create(1.f, Vec2(30.f, -10.f), 50.f, -1); },
         [](NodeState&) {}, true},
        {"BezierBy",
         [] {
             // The end point comes first in the initializer, followed by the two control points.
             // For BezierBy all three are offsets from the start, so X goes from 10 to 50.
             return BezierBy::create(1.f, _ktBezierConfig{Vec2(40.f, 0.f), Vec2(10.f, 30.f), Vec2(30.f, 30.f)});
         },
         [](NodeState& s) { s.position += Vec3(40.f, 0.f, 0.f); }, true},
        {"BezierTo",
         [] {
             // Here the points are absolute positions. The curve is flat, so the Z of 3 stays.
             return BezierTo::create(1.f, _ktBezierConfig{Vec2(0.f, 0.f), Vec2(10.f, 30.f), Vec2(30.f, 30.f)});
         },
         [](NodeState& s) { s.position = Vec3(0.f, 0.f, s.position.z); }, false},
        {"FadeTo", [] { return FadeTo::create(1.f, 50); }, [](NodeState& s) { s.opacity = 50; }, false},
        {"FadeIn", [] { return FadeIn::create(1.f); }, [](NodeState& s) { s.opacity = 255; }, true},
        {"FadeOut", [] { return FadeOut::create(1.f); }, [](NodeState& s) { s.opacity = 0; }, true},
        {"TintTo", [] { return TintTo::create(1.f, 10, 20, 30); }, [](NodeState& s) { s.color = Color3B(10, 20, 30); },
         false},
        {"TintTo colour", [] { return TintTo::create(1.f, Color3B(255, 0, 128)); },
         [](NodeState& s) { s.color = Color3B(255, 0, 128); }, false},
        {"TintBy", [] { return TintBy::create(1.f, -50, 20, 55); },
         [](NodeState& s) { s.color = Color3B(50, 170, 255); }, true},
    };
    for (const EndCase& c : cases) {
        prepare(node);
        // Read back from the node, so each row changes what the getters report and not a second
        // copy of the prepared constants.
        NodeState expected = stateOf(node);
        const NodeState original = expected;
        c.change(expected);
        ActionInterval* action = c.make();
        // Reverse and clone are taken before the action has run, so neither may rely on values
        // captured at its start at the time of the call. A fade's reverse has to look up the start
        // opacity later, when it begins itself.
        ActionInterval* reversed = action->reverse();
        ActionInterval* copy = action->clone();
        runToEnd(action);
        expectState(stateOf(node), expected, c.name);

        // A clone does the same from the same start.
        prepare(node);
        runToEnd(copy);
        expectState(stateOf(node), expected, std::string(c.name) + " clone");
        // Both actions have left the manager by now; the undrained pool still keeps them readable.
        EXPECT_FLOAT_EQ(copy->getDuration(), action->getDuration()) << c.name;

        // Checked before use, because the reverse of most To actions is null.
        EXPECT_EQ(reversed != nullptr, c.reverses) << c.name;
        if (reversed) {
            // The reverse undoes the change; a fade's reverse returns to its partner's start.
            runToEnd(reversed);
            expectState(stateOf(node), original, std::string(c.name) + " reversed");
        }
    }
}

// The start angle is folded into one turn, then the difference to the destination is brought
// within half a turn and added to the start. From 350 to 10 the difference is -340, which becomes
// +20, so the rotation ends at 370. The written angle is not folded back, and code that reads it
// must expect values beyond a full turn.
TEST_F(ActionPropertyTest, ShortestTurnsAndSkews)
{
    struct Case
    {
        const char* name;
        float start;
        float destination;
        float end; // the rotation written at t = 1
        float half;
    };
    const Case cases[] = {
        {"350 to 10 turns +20", 350.f, 10.f, 370.f, 360.f},     {"-350 to 10 stays", -350.f, 10.f, -350.f, -350.f},
        {"190 to 0 turns +170", 190.f, 0.f, 360.f, 275.f},      {"720 folds to 0", 720.f, 90.f, 90.f, 45.f},
        {"-90 to 180 turns -90", -90.f, 180.f, -180.f, -135.f},
    };
    for (const Case& c : cases) {
        node->setRotation(c.start);
        auto* rotate = at(RotateTo::create(1.f, c.destination), 0.5f);
        EXPECT_NEAR(node->getRotationSkewX(), c.half, 1e-3f) << c.name;
        // The second update counts from the start captured earlier, not from the half just
        // written: 190 goes to 275 at half and to 360 at the end, 170 degrees in all.
        rotate->update(1.f);
        EXPECT_NEAR(node->getRotationSkewX(), c.end, 1e-3f) << c.name;
    }

    // 3D rotations fold and turn each axis the short way.
    node->setRotation3D(Vec3(350.f, 0.f, -100.f));
    // X turns +20 from 350, and Y goes -160 because +200 would be the long way.
    at(RotateTo::create(1.f, Vec3(10.f, 200.f, 100.f)), 1.f);
    const Vec3 r = node->getRotation3D();
    EXPECT_NEAR(r.x, 370.f, 1e-3f);
    EXPECT_NEAR(r.y, -160.f, 1e-3f);
    EXPECT_NEAR(r.z, -260.f, 1e-3f); // 200 the long way is -160 the short way

    // Skew X folds by 180 and skew Y by 360.
    node->setSkewX(200.f);
    node->setSkewY(200.f);
    // Progress 0 writes the folded start itself. X drops from 200 to 20, which equals its
    // destination, while Y stays at 200 because it is below 360.
    at(SkewTo::create(1.f, 20.f, 200.f), 0.f);
    EXPECT_FLOAT_EQ(node->getSkewX(), 20.f);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200.f);
    node->setSkewX(-170.f);
    at(SkewTo::create(1.f, 170.f, 200.f), 1.f);
    EXPECT_FLOAT_EQ(node->getSkewX(), -190.f); // -170 to 170 the short way round
}

// The three angles are plain offsets added per axis. The reverse is made after the run and starts
// from (11, 22, 33), so it must subtract the same amounts to get back.
TEST_F(ActionPropertyTest, RotateByThreeDAndItsReverse)
{
    node->setRotation3D(Vec3(1.f, 2.f, 3.f));
    RotateBy* rotate = RotateBy::create(1.f, Vec3(10.f, 20.f, 30.f));
    runToEnd(rotate);
    Vec3 r = node->getRotation3D();
    EXPECT_NEAR(r.x, 11.f, 1e-4f);
    EXPECT_NEAR(r.y, 22.f, 1e-4f);
    EXPECT_NEAR(r.z, 33.f, 1e-4f);
    runToEnd(rotate->reverse());
    r = node->getRotation3D();
    EXPECT_NEAR(r.x, 1.f, 1e-4f);
    EXPECT_NEAR(r.y, 2.f, 1e-4f);
    EXPECT_NEAR(r.z, 3.f, 1e-4f);
}

// Actions that move the same node must each add their own progress to wherever the node is,
// instead of writing start plus offset. Otherwise the last one updated would overwrite the others.
// The ends add up to 100 + 10 in X and 50 + 7 in Y, since the jump's height is back to 0 at the
// end.
TEST_F(ActionPropertyTest, MovesOnOneNodeAddUp)
{
    manager->addAction(MoveBy::create(1.f, Vec2(100.f, 0.f)), node, false);
    manager->addAction(MoveBy::create(1.f, Vec2(0.f, 50.f)), node, false);
    manager->addAction(JumpBy::create(1.f, Vec2(10.f, 0.f), 5.f, 1), node, false);
    manager->addAction(BezierBy::create(1.f, _ktBezierConfig{Vec2(0.f, 7.f), Vec2(3.f, 3.f), Vec2(-3.f, 3.f)}), node,
                       false);
    for (float dt : {0.f, 0.25f, 0.25f, 0.25f, 0.25f})
        manager->update(dt);
    EXPECT_NEAR(node->getPositionX(), 110.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 57.f, 1e-3f);

    // A move made by other code in between is kept too.
    node->setPosition(0.f, 0.f);
    MoveTo* to = at(MoveTo::create(1.f, Vec2(10.f, 0.f)), 0.5f);
    // The move has reached (5, 0) at this point. The outside shift of 4 in Y survives to the end,
    // so even MoveTo misses its destination by that amount.
    node->setPosition(node->getPosition() + Vec2(0.f, 4.f));
    to->update(1.f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 4.f);
}

TEST_F(ActionPropertyTest, JumpsPeakAtTheirHeight)
{
    JumpBy* jump = JumpBy::create(1.f, Vec2(8.f, 0.f), 10.f, 2);
    const float progress[] = {0.25f, 0.5f, 0.75f, 1.f};
    // Two jumps split the progress into halves. At 0.25 the first jump is at its middle, so the
    // height is the full 10 with X at a quarter of 8; at 0.5 the node is back on the ground.
    const Vec2 expected[] = {Vec2(2.f, 10.f), Vec2(4.f, 0.f), Vec2(6.f, 10.f), Vec2(8.f, 0.f)};
    jump->startWithTarget(node);
    for (int i = 0; i < 4; ++i) {
        jump->update(progress[i]);
        EXPECT_NEAR(node->getPositionX(), expected[i].x, 1e-4f) << progress[i];
        EXPECT_NEAR(node->getPositionY(), expected[i].y, 1e-4f) << progress[i];
    }
}

TEST_F(ActionPropertyTest, BezierFollowsItsControlPoints)
{
    node->setPosition(100.f, 100.f);
    const _ktBezierConfig config{Vec2(40.f, 0.f), Vec2(0.f, 40.f), Vec2(40.f, 40.f)};
    // With t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125, giving X = 100 + 15 + 5 = 120
    // and Y = 100 + 15 + 15 = 130.
    at(BezierBy::create(1.f, config), 0.5f);
    // (1-t)^3 0 + 3t(1-t)^2 c1 + 3t^2(1-t) c2 + t^3 end at t = 0.5.
    EXPECT_NEAR(node->getPositionX(), 100.f + 0.375f * 40.f + 0.125f * 40.f, 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 100.f + 0.375f * 40.f + 0.375f * 40.f, 1e-4f);

    // The reverse runs the curve back: end -end, control points c2 - end and c1 - end.
    node->setPosition(140.f, 100.f);
    // The reversed offsets are end (-40, 0) and control points (0, 40) and (-40, 40). From (140,
    // 100) the middle is (120, 130) again, the same point the forward curve passes.
    at(BezierBy::create(1.f, config)->reverse(), 0.5f);
    EXPECT_NEAR(node->getPositionX(), 140.f + 0.375f * (0.f) + 0.375f * (-40.f) + 0.125f * (-40.f), 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 100.f + 0.375f * 40.f + 0.375f * 40.f, 1e-4f);

    // BezierTo works the points out from the start.
    node->setPosition(100.f, 100.f);
    // Less the start of (100, 100), these points are the offsets used above, so the middle must
    // agree.
    at(BezierTo::create(1.f, _ktBezierConfig{Vec2(140.f, 100.f), Vec2(100.f, 140.f), Vec2(140.f, 140.f)}), 0.5f);
    EXPECT_NEAR(node->getPositionX(), 120.f, 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 130.f, 1e-4f);
}

TEST_F(ActionPropertyTest, BlinkTogglesAndRestores)
{
    Blink* blink = Blink::create(3.f, 3);
    blink->startWithTarget(node);
    // Each of the three blinks takes a third of the progress, hidden in its first half and visible
    // in its second. Progress 0.4 lies 0.067 into the second blink, below 0.167, so the node is
    // hidden; 0.55 lies 0.217 in, so it is visible.
    const std::pair<float, bool> steps[] = {{0.1f, false}, {0.2f, true},  {0.4f, false},
                                            {0.55f, true}, {0.7f, false}, {0.9f, true}};
    for (const auto& [t, visible] : steps) {
        blink->update(t);
        EXPECT_EQ(node->isVisible(), visible) << t;
    }
    // Leaves the node hidden, so that the check after stop shows a real restore.
    blink->update(0.1f);
    EXPECT_FALSE(node->isVisible());
    blink->stop();
    EXPECT_TRUE(node->isVisible());

    // Started on a hidden node, it hides it again at the end.
    node->setVisible(false);
    // No explicit stop is needed: the manager stops a finished action, and that restores the
    // visibility found at the start.
    runToEnd(Blink::create(1.f, 4));
    EXPECT_FALSE(node->isVisible());

    // No blinks, or a negative count: hidden while running.
    node->setVisible(true);
    for (int count : {0, -2}) {
        Blink* none = at(Blink::create(1.f, count), 0.7f);
        EXPECT_FALSE(node->isVisible()) << count;
        none->stop();
        EXPECT_TRUE(node->isVisible()) << count;
    }
    EXPECT_FLOAT_EQ(Blink::create(2.f, 5)->reverse()->getDuration(), 2.f);
}

TEST_F(ActionPropertyTest, FadeReverseReturnsToWhereItStarted)
{
    node->setOpacity(180);
    // The reverse is taken before the fade has started, so it keeps hold of the fade itself and
    // reads the start opacity when its own turn comes. It therefore returns to 180, where a plain
    // fade in would reach 255.
    FadeOut* out = FadeOut::create(1.f);
    FadeTo* back = out->reverse();
    runToEnd(Sequence::create(out, back, nullptr), 2.f);
    EXPECT_EQ(node->getOpacity(), 180);

    node->setOpacity(60);
    FadeIn* in = FadeIn::create(1.f);
    runToEnd(Sequence::create(in, in->reverse(), nullptr), 2.f);
    EXPECT_EQ(node->getOpacity(), 60);

    // Clones have no partner.
    node->setOpacity(180);
    runToEnd(out->clone());
    // A cloned reverse falls back to its plain target, which is 0 for the reverse of a fade in.
    runToEnd(static_cast<FadeTo*>(FadeIn::create(1.f)->reverse())->clone());
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionPropertyTest, FadeReverseKeepsItsPartnerAlive)
{
    node->setOpacity(120);
    FadeOut* out = FadeOut::create(1.f);
    out->retain();
    FadeTo* back = out->reverse();
    back->retain();
    // Before the drain the fade has three references: the pool's, the one taken here and the
    // reverse's. Draining removes the first.
    drainPool();
    EXPECT_EQ(out->getReferenceCount(), 2u); // ours and the reverse's
    // Running the fade records the start opacity of 120, which the reverse reads further down.
    runToEnd(out);
    EXPECT_EQ(node->getOpacity(), 0);
    out->release(); // the reverse is now the only holder
    drainPool();
    // The start opacity now comes from a partner that this test no longer holds. With a bare
    // pointer inside the reverse, this would read freed memory.
    runToEnd(back);
    EXPECT_EQ(node->getOpacity(), 120);
    back->release(); // and lets the partner go with it
}

TEST_F(ActionPropertyTest, ColourAndOpacityArithmetic)
{
    struct Case
    {
        const char* name;
        std::function<ActionInterval*()> make;
        Color3B from;
        float t;
        Color3B expected;
    };
    // Results are cut to a byte after the change is added: 200 + 100 = 300 wraps to 44, and 20 -
    // 50 = -30 wraps to 226. Truncation applies to the sum, not to the change: at 0.55 a change of
    // -10 gives 100 - 5.5 = 94.5 and so 94, where truncating -5.5 first would give 95.
    const Case cases[] = {
        {"TintBy wraps past 255", [] { return TintBy::create(1.f, 100, 0, 0); }, Color3B(200, 0, 0), 1.f,
         Color3B(44, 0, 0)},
        {"TintBy wraps below 0", [] { return TintBy::create(1.f, -50, 0, 0); }, Color3B(20, 0, 0), 1.f,
         Color3B(226, 0, 0)},
        {"TintBy reversed", [] { return TintBy::create(1.f, -50, 0, 0)->reverse(); }, Color3B(20, 0, 0), 1.f,
         Color3B(70, 0, 0)},
        {"TintBy cloned", [] { return TintBy::create(1.f, -50, 0, 0)->clone(); }, Color3B(70, 0, 0), 1.f,
         Color3B(20, 0, 0)},
        {"TintTo truncates", [] { return TintTo::create(1.f, 255, 0, 100); }, Color3B(0, 255, 0), 0.3f,
         Color3B(76, 178, 30)},
        {"TintBy truncates toward zero", [] { return TintBy::create(1.f, -10, 10, 0); }, Color3B(100, 100, 0), 0.55f,
         Color3B(94, 105, 0)},
    };
    for (const Case& c : cases) {
        node->setColor(c.from);
        at(c.make(), c.t);
        EXPECT_EQ(node->getColor().r, c.expected.r) << c.name;
        EXPECT_EQ(node->getColor().g, c.expected.g) << c.name;
        EXPECT_EQ(node->getColor().b, c.expected.b) << c.name;
    }

    node->setOpacity(255);
    at(FadeTo::create(1.f, 0), 0.3f);
    EXPECT_EQ(node->getOpacity(), 178); // 178.5 truncated
    // An overshooting progress wraps instead of clamping.
    node->setOpacity(200);
    // 200 + 50 * 1.2 is 260, which is stored as 4.
    at(FadeTo::create(1.f, 250), 1.2f);
    EXPECT_EQ(node->getOpacity(), static_cast<uint8_t>(260));
}

TEST_F(ActionPropertyTest, TintAndFadeCascadeToChildren)
{
    Node* child = Node::create();
    node->addChild(child);
    // Without these two flags the child would show its own white and full opacity whatever the
    // parent does.
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    child->setColor(Color3B(255, 255, 255));
    child->setOpacity(255);
    // Both actions run in the same second. The child is white and opaque, so its displayed values
    // equal the parent's final ones.
    runToEnd(Spawn::create(TintTo::create(1.f, 255, 128, 0), FadeTo::create(1.f, 51), nullptr));
    EXPECT_EQ(child->getDisplayedColor().r, 255);
    EXPECT_EQ(child->getDisplayedColor().g, 128);
    EXPECT_EQ(child->getDisplayedColor().b, 0);
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
    EXPECT_EQ(child->getOpacity(), 255); // its own value stays
    node->removeChild(child);
}

TEST_F(ActionPropertyTest, ClonesAreIndependentAndUpdatesNeedATarget)
{
    MoveBy* move = MoveBy::create(2.f, Vec2(10.f, 0.f));
    MoveBy* copy = move->clone();
    EXPECT_NE(copy, move);
    Node* other = Node::create();
    copy->startWithTarget(other);
    move->startWithTarget(node);
    // Takes a progress and not seconds, so 1 is the whole way despite the 2 second duration. The
    // original was started on the other node and must not move it.
    copy->update(1.f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 10.f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.f);

    // Without a target an update changes nothing and does not crash.
    const std::vector<ActionInterval*> idle = {RotateTo::create(1.f, 5.f),
                                               RotateBy::create(1.f, 5.f),
                                               MoveBy::create(1.f, Vec2(1.f, 1.f)),
                                               SkewTo::create(1.f, 1.f, 1.f),
                                               JumpBy::create(1.f, Vec2(1.f, 1.f), 1.f, 1),
                                               BezierBy::create(1.f, {}),
                                               ScaleTo::create(1.f, 2.f),
                                               Blink::create(1.f, 2),
                                               FadeTo::create(1.f, 3),
                                               TintTo::create(1.f, 1, 2, 3),
                                               TintBy::create(1.f, 1, 2, 3)};
    // None of these was ever started, so each update has to check for a missing target before it
    // touches a node.
    for (ActionInterval* action : idle)
        action->update(0.5f);
}

} // namespace
