/*
 * Drives a particle system with explicit time steps and checks positions, counts and settings
 * against figures worked out by hand. A probe subclass overrides the quad hook, so what would
 * become geometry is collected as plain positions, and accessors expose the emission debt, the
 * clock and the raw records. Tests start from a calm system with long life and grouped positions,
 * or from a dictionary, then change the few settings under test before calling update. Particles
 * come from addParticle or from the emission rate, and both draw on the same fixed pool. Later
 * checks depend on what earlier updates left behind, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "2d/Node.h"
#include "2d/ParticleSystem.h"
#include "2d/Scene.h"
#include "base/Value.h"
#include "support/LogCapture.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

// A base system that opens its state to the test and records what it hands to the quad hook.
class ProbeSystem : public ParticleSystem
{
public:
    static ProbeSystem* create(int total)
    {
        // The result of the init call decides what comes back: a refused total or dictionary
        // yields nullptr, which the failure test relies on.
        return ktCreate(new ProbeSystem(), [&](ProbeSystem* s) { return s->initWithTotalParticles(total); });
    }
    static ProbeSystem* createFrom(const ValueMap& dictionary)
    {
        return ktCreate(new ProbeSystem(), [&](ProbeSystem* s) { return s->initWithDictionary(dictionary); });
    }
    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override
    {
        // The list is not cleared between updates. Its size counts one entry per live particle per
        // update, and back() is the position from the latest step, so a test with one particle
        // over 20 steps ends with 20 entries.
        written.push_back(newPosition);
        lastParticle = *particle;
    }
    void postStep() override { ++postSteps; }

    float emitCounter() const { return _emitCounter; }
    float elapsed() const { return _elapsed; }
    // This indexes a slot, not a particle's identity, and does no bounds check. A death can move
    // another record into the slot, so an index is good for following one particle only while
    // nothing dies.
    const sParticle& particle(int i) const { return _particles[i]; }
    int yCoordFlipped() const { return _yCoordFlipped; }
    const std::string& configName() const { return _configName; }

    std::vector<Vec2> written;
    sParticle lastParticle{};
    int postSteps = 0;
};

// Every spread 0, one particle that lives long, nothing emitted by the clock.
ProbeSystem* still(int total = 1)
{
    // The pointer is used without a check, so total must lie within the range the system accepts.
    // Callers override life, duration or rate afterwards, which is why these defaults are set here
    // and not in the probe.
    ProbeSystem* s = ProbeSystem::create(total);
    s->setLife(100.f);
    // The equal-size sentinel also changes how many random numbers a birth uses: 18 in place of
    // 19, as the draw-order test shows.
    s->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // Grouped particles ignore later moves of the emitter, so the recorded position is the
    // particle's own motion and nothing else.
    s->setPositionType(ParticleSystem::PositionType::GROUPED);
    s->setDuration(ParticleSystem::DURATION_INFINITY);
    return s;
}

// Adds nothing of its own; step(), which advances a whole scene, is inherited.
class ParticleSystemTest : public test::SceneGraphTest
{
};

// The order of integration is what this pins down: velocity is updated first and position then
// moves by the new velocity. Swapping the two would turn the sum over k = 1..n into 0..n-1 and
// miss the expected place by g x dt x dt x n, which is 0.5 in y here.
TEST_F(ParticleSystemTest, GravityStepsMatchTheClosedForm)
{
    struct Case
    {
        const char* name;
        int flipped;
    };
    for (const Case& c : {Case{"upright", 1}, Case{"flipped", -1}}) {
        SCOPED_TRACE(c.name);
        ValueMap d;
        d["maxParticles"] = Value(1);
        d["emitterType"] = Value(0);
        d["gravityx"] = Value(3.f);
        d["gravityy"] = Value(-10.f);
        d["speed"] = Value(50.f);
        d["angle"] = Value(30.f);
        d["particleLifespan"] = Value(100.f);
        d["finishParticleSize"] = Value(-1.f);
        d["yCoordFlipped"] = Value(c.flipped);
        ProbeSystem* s = ProbeSystem::createFrom(d);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->yCoordFlipped(), c.flipped);
        s->setPositionType(ParticleSystem::PositionType::GROUPED);
        // Loading the dictionary derives a rate of total / life, here 1 / 100 per second. Zeroing
        // it leaves addParticle as the one source of particles.
        s->setEmissionRate(0.f);
        ASSERT_TRUE(s->addParticle());

        const float dt = 0.05f;
        const int n = 20;
        for (int i = 0; i < n; ++i)
            s->update(dt);
        const float theta = 30.f * 0.017453292f;
        const Vec2 v0(std::cos(theta) * 50.f, std::sin(theta) * 50.f);
        const Vec2 g(3.f, -10.f);
        // direction_k = v0 + k g dt; position_n = dt * sum(direction_k), k = 1..n, times the flip.
        const float sumK = n * (n + 1) / 2.f;
        // With n = 20 and dt = 0.05, sumK is 210. So x is 43.301 + 3 x 0.0025 x 210 = 44.876 and y
        // is 25 - 10 x 0.0025 x 210 = 19.75. In this mode the flip negates both axes.
        const Vec2 expected((v0.x * n * dt + g.x * dt * dt * sumK) * c.flipped,
                            (v0.y * n * dt + g.y * dt * dt * sumK) * c.flipped);
        ASSERT_EQ(s->written.size(), static_cast<size_t>(n));
        EXPECT_NEAR(s->written.back().x, expected.x, 1e-3f);
        EXPECT_NEAR(s->written.back().y, expected.y, 1e-3f);
        // The stored direction carries no flip: it is 25 - 10 = 15 in both cases. The sign goes in
        // when the position is formed, so flipping the direction as well would cancel it.
        EXPECT_NEAR(s->particle(0).direction.y, v0.y + g.y * dt * n, 1e-3f);
    }
}

// A position of exactly (0, 0) has no direction to normalise, so the pulls must drop out there
// instead of producing a division by zero. Gravity alone acts in the first step and gives -10 x
// 0.1 = -1, which moves the particle to (0, -0.1).
TEST_F(ParticleSystemTest, AParticleAtTheCentreGetsNoRadialOrTangentialPull)
{
    ProbeSystem* s = still();
    s->setRadialAccel(100.f);
    s->setTangentialAccel(70.f);
    s->setGravity(Vec2(0.f, -10.f));
    ASSERT_TRUE(s->addParticle());
    s->update(0.1f);
    EXPECT_FLOAT_EQ(s->particle(0).direction.x, 0.f);
    EXPECT_FLOAT_EQ(s->particle(0).direction.y, -1.f);
    // Away from the centre (below it now) both pulls act.
    s->update(0.1f);
    // Radial (0, -1) x 100 and tangential (1, 0) x 70 join gravity for 0.1 s.
    EXPECT_NEAR(s->particle(0).direction.x, 7.f, 1e-4f);
    // Radial 100 and gravity 10 both point down, so 110 x 0.1 s adds -11 to the -1 from the first
    // step.
    EXPECT_NEAR(s->particle(0).direction.y, -1.f - 11.f, 1e-4f);
}

// Both rates are per second of life: 90 degrees of turn, and (40 - 20) / 4 = 5 units of radius.
// Ten steps of 0.1 s therefore end at 90 degrees and radius 35.
TEST_F(ParticleSystemTest, RadiusModeTurnsAndShrinksAroundTheCentre)
{
    for (int flipped : {1, -1}) {
        ValueMap d;
        d["maxParticles"] = Value(1);
        d["emitterType"] = Value(1);
        d["maxRadius"] = Value(40.f);
        d["minRadius"] = Value(20.f);
        d["rotatePerSecond"] = Value(90.f);
        d["angle"] = Value(0.f);
        d["particleLifespan"] = Value(4.f);
        d["finishParticleSize"] = Value(-1.f);
        d["yCoordFlipped"] = Value(flipped);
        ProbeSystem* s = ProbeSystem::createFrom(d);
        ASSERT_NE(s, nullptr);
        s->setPositionType(ParticleSystem::PositionType::GROUPED);
        ASSERT_TRUE(s->addParticle());
        for (int i = 0; i < 10; ++i)
            s->update(0.1f);
        // One second: a quarter turn, and a quarter of the way from 40 to 20.
        const float angle = 90.f * 0.017453292f;
        EXPECT_NEAR(s->particle(0).angle, angle, 1e-4f);
        EXPECT_NEAR(s->particle(0).radius, 35.f, 1e-3f);
        EXPECT_NEAR(s->written.back().x, -std::cos(angle) * 35.f, 1e-3f);
        // Unlike gravity mode, the flip touches y alone here. At a quarter turn x is about 0 and y
        // is -35 upright or 35 flipped.
        EXPECT_NEAR(s->written.back().y, -std::sin(angle) * 35.f * flipped, 1e-3f);
    }
    // An end radius of -1 keeps the radius.
    ProbeSystem* constant = still();
    constant->setEmitterMode(ParticleSystem::Mode::RADIUS);
    constant->setStartRadius(25.f);
    // Taken as a real radius, -1 would shrink the particle's orbit by 26 / 100 in this one second,
    // to 24.74. That is far enough from 25 for the check to notice.
    constant->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    ASSERT_TRUE(constant->addParticle());
    constant->update(1.f);
    EXPECT_FLOAT_EQ(constant->particle(0).radius, 25.f);
}

// Time is saved up and spent at 1 / rate = 0.01 s per particle, with the remainder carried over.
// Frame one has 0.016, makes one and keeps 0.006; frame two has 0.022, makes two and keeps 0.002.
// That is why later frames alternate between one and two instead of rounding the same way each
// time.
TEST_F(ParticleSystemTest, EmissionFollowsTheRateAndNeverOverfillsThePool)
{
    ProbeSystem* s = still(1000);
    s->setEmissionRate(100.f);
    std::vector<unsigned int> counts;
    for (int frame = 0; frame < 50; ++frame) {
        s->update(0.016f);
        counts.push_back(s->getParticleCount());
    }
    EXPECT_EQ(counts[0], 1u) << "0.016 > 0.01: one particle in the first frame";
    for (size_t i = 1; i < counts.size(); ++i) {
        // The subtraction is unsigned, so a falling count would wrap to a huge number and fail the
        // check below. Lives of 100 s rule out deaths during these 0.8 s.
        const unsigned int added = counts[i] - counts[i - 1];
        EXPECT_TRUE(added == 1 || added == 2) << "frame " << i << " added " << added;
    }
    // 0.8 s at 100 per second is 80; the tolerance of one covers the part of a particle still
    // saved up.
    EXPECT_NEAR(static_cast<float>(counts.back()), 50 * 0.016f * 100.f, 1.f);

    ProbeSystem* small = still(5);
    small->setEmissionRate(1000.f);
    // One second at 1000 per second asks for 1000 births against five slots, so the pool size has
    // to end the emission loop.
    small->update(1.f);
    EXPECT_EQ(small->getParticleCount(), 5u);
    EXPECT_TRUE(small->isFull());
}

// Slots, life and rate are chosen so that the pool fills well before the first death: 16 births
// would be due after 0.16 s, but there are 10 slots.
TEST_F(ParticleSystemTest, AFullPoolAddsNothingAndOwesNothing)
{
    ProbeSystem* s = still(10);
    s->setLife(1.f);
    s->setEmissionRate(100.f);
    for (int i = 0; i < 10; ++i)
        s->update(0.016f);
    ASSERT_TRUE(s->isFull());
    const float owed = s->emitCounter();
    EXPECT_FALSE(s->addParticle());
    EXPECT_EQ(s->getParticleCount(), 10u);
    // While full, the debt does not grow: the slots freed by deaths are refilled one frame at a time.
    for (int i = 0; i < 40; ++i)
        s->update(0.016f);
    // Fifty updates make 0.8 s, still short of the 1 s life, so no slot has come free and the
    // saved time must be unchanged. Had it kept growing, the first deaths would be followed by a
    // burst of births.
    EXPECT_FLOAT_EQ(s->emitCounter(), owed);
    unsigned int before = s->getParticleCount();
    for (int i = 0; i < 40; ++i) {
        s->update(0.016f);
        // The 40 further updates run to about 1.44 s and so cross the first deaths. A carried
        // remainder of at most 0.01 s plus a 0.016 s frame pays for no more than two births.
        EXPECT_LE(s->getParticleCount(), before + 2) << "frame " << i;
        before = s->getParticleCount();
    }
}

TEST_F(ParticleSystemTest, TheBaseSystemNeverEmitsPastItsPool)
{
    // The base class only stores a new total; its pool keeps its size.
    ProbeSystem* s = still(4);
    // Emission has to be bounded by the four records that exist, not by the stored 64. The rate
    // below asks for 1000, more than either number, so using the wrong bound would write past the
    // pool.
    s->setTotalParticles(64);
    s->setEmissionRate(1000.f);
    s->update(1.f);
    EXPECT_EQ(s->getParticleCount(), 4u);
    EXPECT_FALSE(s->addParticle());
}

TEST_F(ParticleSystemTest, DurationStopsEmissionButNotTheParticles)
{
    ProbeSystem* s = still(100);
    s->setDuration(0.1f);
    s->setEmissionRate(100.f);
    s->update(0.05f);
    s->update(0.05f);
    EXPECT_TRUE(s->isActive()) << "elapsed 0.1 is not past 0.1";
    s->update(0.05f);
    EXPECT_FALSE(s->isActive());
    // The third update takes the clock to 0.15, yet elapsed reads 0.1: stopping sets it to the
    // duration. The saved emission time is cleared too, so a later restart does not begin with
    // births already owed.
    EXPECT_FLOAT_EQ(s->elapsed(), 0.1f);
    EXPECT_FLOAT_EQ(s->emitCounter(), 0.f);
    const unsigned int alive = s->getParticleCount();
    EXPECT_GT(alive, 0u);
    s->update(0.05f);
    EXPECT_EQ(s->getParticleCount(), alive) << "no new particles, the old ones live on";

    // Ten seconds at 10 per second make about 100 particles, far below the pool size, so a full
    // pool plays no part in this case.
    ProbeSystem* forever = still(10000);
    forever->setEmissionRate(10.f);
    for (int i = 0; i < 200; ++i)
        forever->update(0.05f);
    EXPECT_TRUE(forever->isActive());
}

TEST_F(ParticleSystemTest, LifeZeroDiesInItsFirstUpdate)
{
    ProbeSystem* s = still();
    s->setLife(0.f);
    ASSERT_TRUE(s->addParticle());
    // No time passes here, so a remaining life of exactly 0 already counts as dead. Death is
    // decided before the quad hook runs, which is why nothing is recorded.
    s->update(0.f);
    EXPECT_EQ(s->getParticleCount(), 0u);
    EXPECT_TRUE(s->written.empty());
}

TEST_F(ParticleSystemTest, ResetKillsEveryParticleAndRestartsEmission)
{
    ProbeSystem* s = still(50);
    s->setDuration(0.1f);
    s->setEmissionRate(100.f);
    for (int i = 0; i < 4; ++i)
        s->update(0.05f);
    ASSERT_FALSE(s->isActive());
    ASSERT_GT(s->getParticleCount(), 0u);
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_FLOAT_EQ(s->elapsed(), 0.f);
    // A step of zero length sweeps out expired records but adds no emission time. Anything still
    // counted after it would be a particle that outlived the reset, not a new one.
    s->update(0.f);
    EXPECT_EQ(s->getParticleCount(), 0u);
    s->update(0.05f);
    EXPECT_GT(s->getParticleCount(), 0u) << "emitting again";
}

TEST_F(ParticleSystemTest, DeadParticlesAreReplacedByTheLastLiveOne)
{
    ProbeSystem* s = still(3);
    s->setLife(1.f);
    s->setLifeVar(0.f);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s->addParticle());
    s->setLife(5.f);
    // Give each a distinct life so the survivor can be told apart.
    const_cast<sParticle&>(s->particle(0)).timeToLive = 0.5f;
    const_cast<sParticle&>(s->particle(2)).timeToLive = 3.f;
    // The remaining lives are 0.5, 1 and 3. Slot 0 runs out, the record from slot 2 takes its
    // place, and the same slot has to be visited again: 3 - 0.6 = 2.4. Moving on to slot 1 at once
    // would leave that record at 3 and without a quad for this frame.
    s->update(0.6f);
    EXPECT_EQ(s->getParticleCount(), 2u);
    EXPECT_NEAR(s->particle(0).timeToLive, 2.4f, 1e-5f) << "the last live record moved into the gap";
    EXPECT_NEAR(s->particle(1).timeToLive, 0.4f, 1e-5f);
    EXPECT_EQ(s->written.size(), 2u) << "the moved particle was aged in the same pass";
}

// Runs the removal twice because ownership differs. When the parent holds the last reference,
// leaving it destroys the system in the middle of the scene's step, so nothing may touch the
// system after that; when the test holds a reference, the pointer stays usable.
TEST_F(ParticleSystemTest, AutoRemovalLeavesTheParentWhenTheLastParticleDies)
{
    for (bool parentOnly : {false, true}) {
        SCOPED_TRACE(parentOnly ? "the parent is the only holder" : "the test holds it too");
        Scene* scene = Scene::create();
        // The pool is drained further down, and that also gives up the pool's hold on the scene.
        // This reference keeps the scene alive through the loop.
        scene->retain();
        scene->onEnter();
        ProbeSystem* s = still(20);
        s->setLife(0.2f);
        s->setDuration(0.1f);
        s->setEmissionRate(100.f);
        s->setAutoRemoveOnFinish(true);
        if (!parentOnly)
            s->retain();
        // The scene holds its default camera too.
        const ssize_t others = scene->getChildrenCount();
        scene->addChild(s);
        if (parentOnly) {
            // Drain the pool so the parent's reference is the last one.
            PoolManager::getInstance()->getCurrentPool()->clear();
            ASSERT_EQ(s->getReferenceCount(), 1u);
        }
        int frames = 0;
        // The limit of 100 frames ends the loop if removal never happens, so a failure shows up in
        // the checks below and not as a hang.
        while (scene->getChildrenCount() > others && frames < 100) {
            step(0.05f);
            ++frames;
        }
        EXPECT_EQ(scene->getChildrenCount(), others);
        // Emission ends after 0.1 s and the last particles live 0.2 s more.
        EXPECT_GE(frames, 5);
        // Emission stops in the third 0.05 s frame and a life of 0.2 s spans four more, so about
        // seven frames are expected. The bounds leave room for rounding.
        EXPECT_LE(frames, 8);
        // Where the parent was the only holder, s is dangling by now and must not be read.
        if (!parentOnly) {
            EXPECT_EQ(s->getParent(), nullptr);
            s->release();
        }
        scene->onExit();
        scene->release();
    }

    // A system that never held a particle stays.
    Scene* scene = Scene::create();
    scene->onEnter();
    ProbeSystem* idle = still(5);
    idle->setAutoRemoveOnFinish(true);
    scene->addChild(idle);
    for (int i = 0; i < 5; ++i)
        step(0.05f);
    EXPECT_EQ(idle->getParent(), scene);
    scene->onExit();
}

// The number and order of rand() calls per birth are treated as a contract, since a seeded effect
// looks the same only while both stay put. Numbers are drawn even where the spread is 0, so
// spreads do not shift the later draws.
TEST_F(ParticleSystemTest, RandomDrawsFollowTheDocumentedOrder)
{
    std::srand(7);
    std::vector<int> reference;
    for (int i = 0; i < 30; ++i)
        reference.push_back(std::rand());

    struct Case
    {
        const char* name;
        ParticleSystem::Mode mode;
        float endSize;
        size_t draws;
    };
    // Life 1, position 2, two colours 8, size 1 (+1 for an end size), spins 2, angle 1, then three for
    // either mode.
    for (const Case& c : {Case{"gravity, end size", ParticleSystem::Mode::GRAVITY, 4.f, 19},
                          Case{"gravity, end size -1", ParticleSystem::Mode::GRAVITY, -1.f, 18},
                          Case{"radius, end size", ParticleSystem::Mode::RADIUS, 4.f, 19},
                          Case{"radius, end size -1", ParticleSystem::Mode::RADIUS, -1.f, 18}}) {
        SCOPED_TRACE(c.name);
        ProbeSystem* s = still();
        s->setEmitterMode(c.mode);
        s->setEndSize(c.endSize);
        // Seeding again with the same value replays the reference sequence from its first number.
        std::srand(7);
        ASSERT_TRUE(s->addParticle());
        // The birth used up some count of numbers, so the next one reveals that count: after 19
        // draws, indices 0 to 18 are gone and rand() must return reference[19]. The list of 30
        // leaves room for that.
        EXPECT_EQ(std::rand(), reference[c.draws]);
    }

    // The spread draws land where the documented order puts them.
    ProbeSystem* s = still();
    s->setLifeVar(1.f);
    s->setLife(10.f);
    s->setPosVar(Vec2(4.f, 8.f));
    std::srand(7);
    ASSERT_TRUE(s->addParticle());
    // Maps a draw onto -1 to 1, assuming rand() spans 31 bits: 0 gives -1 and 1073741824 gives 0.5
    // x 2 - 1 = 0. On a platform with a smaller RAND_MAX the values would crowd near -1.
    auto r = [&](int i) { return 2.f * (static_cast<float>(reference[i]) * (1.f / 2147483648.f)) - 1.f; };
    EXPECT_FLOAT_EQ(s->particle(0).timeToLive, 10.f + r(0));
    EXPECT_FLOAT_EQ(s->particle(0).position.x, 4.f * r(1));
    EXPECT_FLOAT_EQ(s->particle(0).position.y, 8.f * r(2));
}

TEST_F(ParticleSystemTest, BlendingFollowsAdditiveAndTheDefault)
{
    ProbeSystem* s = still();
    EXPECT_EQ(s->getBlendFunc().src, BlendFunc::ALPHA_PREMULTIPLIED.src);
    EXPECT_EQ(s->getBlendFunc().dst, BlendFunc::ALPHA_PREMULTIPLIED.dst);
    s->setBlendAdditive(true);
    EXPECT_TRUE(s->isBlendAdditive());
    EXPECT_EQ(s->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
    // Without a texture, leaving additive goes back to the premultiplied pair.
    s->setBlendAdditive(false);
    EXPECT_EQ(s->getBlendFunc().src, BlendFunc::ALPHA_PREMULTIPLIED.src);
    // No texture: the blend function is kept as given and nothing is dereferenced.
    s->setTexture(nullptr);
    s->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(s->getBlendFunc().src, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    EXPECT_FALSE(s->isOpacityModifyRGB());
}

// A non-empty config name switches the radius and rotation entries to whole-number reading, which
// truncates: 12.7 becomes 12, 45.6 becomes 45 and 3.9 becomes 3. The blend entries convert from a
// float or a string in both cases.
TEST_F(ParticleSystemTest, DictionaryReadsTypesAsTheConfigNameSays)
{
    struct Case
    {
        const char* name;
        const char* configName;
        float startRadius;
        float rotatePerSecond;
    };
    for (const Case& c :
         {Case{"no config name: floats", "", 12.7f, 45.6f}, Case{"a config name: integers", "fx", 12.f, 45.f}}) {
        SCOPED_TRACE(c.name);
        ValueMap d;
        d["maxParticles"] = Value(10);
        d["configName"] = Value(c.configName);
        d["emitterType"] = Value(1);
        d["maxRadius"] = Value(12.7f);
        d["minRadius"] = Value(3.9f);
        d["rotatePerSecond"] = Value(45.6f);
        d["blendFuncSource"] = Value(770.0f);
        d["blendFuncDestination"] = Value("1");
        d["particleLifespan"] = Value(2.f);
        ProbeSystem* s = ProbeSystem::createFrom(d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->configName(), c.configName);
        EXPECT_FLOAT_EQ(s->getStartRadius(), c.startRadius);
        EXPECT_FLOAT_EQ(s->getRotatePerSecond(), c.rotatePerSecond);
        // The first character is the terminator when the name is empty, so this picks the float
        // expectation for "" and the truncated one for "fx".
        EXPECT_FLOAT_EQ(s->getEndRadius(), c.configName[0] ? 3.f : 3.9f);
        EXPECT_EQ(s->getBlendFunc().src, 770u);
        EXPECT_EQ(s->getBlendFunc().dst, 1u) << "a number stored as a string";
        EXPECT_FLOAT_EQ(s->getEndRadiusVar(), 0.f) << "missing minRadiusVariance";
        // This key is the exception to missing values reading as zero. The flip is a multiplier,
        // so a default of 0 would collapse positions onto the centre.
        EXPECT_EQ(s->yCoordFlipped(), 1) << "missing yCoordFlipped";
        EXPECT_FLOAT_EQ(s->getEmissionRate(), 5.f) << "total / life";
    }

    // Missing keys read as zero; the list's position goes to the node, its spread to posVar.
    ValueMap sparse;
    sparse["maxParticles"] = Value(3);
    sparse["sourcePositionx"] = Value(11.f);
    sparse["sourcePositiony"] = Value(-4.f);
    sparse["sourcePositionVariancex"] = Value(2.f);
    ProbeSystem* s = ProbeSystem::createFrom(sparse);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getTotalParticles(), 3);
    EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_FLOAT_EQ(s->getDuration(), 0.f);
    EXPECT_FLOAT_EQ(s->getPositionX(), 11.f);
    EXPECT_FLOAT_EQ(s->getPositionY(), -4.f);
    EXPECT_FLOAT_EQ(s->getSourcePosition().x, 0.f);
    EXPECT_FLOAT_EQ(s->getPosVar().x, 2.f);
    EXPECT_EQ(s->getTexture(), nullptr);
}

TEST_F(ParticleSystemTest, DictionaryFailuresDestroyTheSystem)
{
    struct Case
    {
        const char* name;
        int maxParticles;
        int emitterType;
        bool logs;
    };
    // An unknown emitter type fails without the pool message, while a bad total fails with it. The
    // flag is compared for equality below, so a message in the wrong case fails as well as a
    // missing one.
    for (const Case& c : {Case{"emitter type 2", 10, 2, false}, Case{"emitter type -1", 10, -1, false},
                          Case{"negative pool", -5, 0, true}, Case{"pool past the cap", 2147483647, 0, true},
                          Case{"one past the cap", ParticleSystem::kMaxTotalParticles + 1, 0, true}}) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case keeps a line logged by one case from satisfying the next.
        test::LogCapture logs;
        ValueMap d;
        d["maxParticles"] = Value(c.maxParticles);
        d["emitterType"] = Value(c.emitterType);
        EXPECT_EQ(ProbeSystem::createFrom(d), nullptr);
        EXPECT_EQ(logs.contains("particles is outside 0 to 16384"), c.logs);
    }
    ValueMap atCap;
    // The limit is inclusive: the cap itself loads, and one more is refused above.
    atCap["maxParticles"] = Value(ParticleSystem::kMaxTotalParticles);
    EXPECT_NE(ProbeSystem::createFrom(atCap), nullptr);
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(-1), nullptr);
}

// The rate is total / life = 30 / 0, which is infinity in floating point, so the time per birth is
// 0. Elapsed time can then never run out, and the 30 slots are what ends the loop.
TEST_F(ParticleSystemTest, ALifespanOfZeroFillsThePoolInTheFirstUpdate)
{
    ValueMap d;
    d["maxParticles"] = Value(30);
    d["particleLifespan"] = Value(0.f);
    ProbeSystem* s = ProbeSystem::createFrom(d);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(std::isinf(s->getEmissionRate()));
    // A missing duration reads as 0, which the first update would already pass. With -1 the system
    // is still emitting in the second one.
    s->setDuration(-1.f);
    s->update(0.016f);
    EXPECT_EQ(s->written.size(), 0u) << "life 0: every one dies in the pass that made it";
    // Changing the life leaves the rate infinite. A rate worked out again as 30 / 5 = 6 per second
    // would give no birth in these short frames, and the count of 30 below would fail.
    s->setLife(5.f);
    s->update(0.016f);
    EXPECT_EQ(s->getParticleCount(), 30u);
}

TEST_F(ParticleSystemTest, PostStepRunsOnlyForVisibleSystems)
{
    ProbeSystem* s = still();
    s->update(0.f);
    EXPECT_EQ(s->postSteps, 1);
    s->setVisible(false);
    // The counter is cumulative, so a value still at 1 means the hidden update skipped the hook.
    s->update(0.f);
    EXPECT_EQ(s->postSteps, 1);
}

TEST_F(ParticleSystemTest, FreeAndRelativeParticlesStayWhereTheyWereBorn)
{
    struct Case
    {
        const char* name;
        ParticleSystem::PositionType type;
        Vec2 expected;
    };
    // The emitter moves by (10, 5) after the birth; the parent is moved too for the free case.
    for (const Case& c : {Case{"free", ParticleSystem::PositionType::FREE, Vec2(-10.f, -5.f)},
                          Case{"relative", ParticleSystem::PositionType::RELATIVE, Vec2(-10.f, -5.f)},
                          Case{"grouped", ParticleSystem::PositionType::GROUPED, Vec2(0.f, 0.f)}}) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        parent->setPosition(100.f, 100.f);
        ProbeSystem* s = still();
        s->setPositionType(c.type);
        parent->addChild(s);
        s->setPosition(20.f, 30.f);
        // The birth place is taken from the emitter at this moment, so the parent link and the
        // first position have to be set before it.
        ASSERT_TRUE(s->addParticle());
        s->setPosition(30.f, 35.f);
        // With no time passing, the particle itself does not move, and the recorded offset comes
        // purely from the emitter's shift. In world terms the free case is born at (120, 130) and
        // the emitter now sits at (130, 135), which leaves (-10, -5).
        s->update(0.f);
        ASSERT_EQ(s->written.size(), 1u);
        EXPECT_NEAR(s->written[0].x, c.expected.x, 1e-4f);
        EXPECT_NEAR(s->written[0].y, c.expected.y, 1e-4f);
    }
}

} // namespace
