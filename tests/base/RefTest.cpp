/*
 * Checks reference counting, autorelease pools, object ids and death notices to a script engine
 * through a probe object that reports its own destruction. A test creates probes on the heap,
 * hands them to the current pool or releases them directly, then reads the death counter to see
 * when the last reference went. The pool manager and the script engine manager are process-wide,
 * so the fixture's teardown drains the current pool and destroys the script engine manager before
 * the next test runs.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <functional>

#include "base/AutoreleasePool.h"
#include "base/Ref.h"
#include "base/ScriptEngineManager.h"
#include "base/ScriptHandlerEntry.h"
#include "support/TestScriptEngine.h"

using namespace kite;

namespace {

// Counts its death first and runs the callback second, both inside the destructor. The counter is
// a borrowed pointer, so the int must outlive the probe; null skips the counting.
class Probe : public Ref
{
public:
    explicit Probe(int* deaths = nullptr, std::function<void()> onDeath = {})
        : _deaths(deaths), _onDeath(std::move(onDeath))
    {
    }
    ~Probe() override
    {
        if (_deaths)
            ++*_deaths;
        if (_onDeath)
            _onDeath();
    }

private:
    int* _deaths;
    std::function<void()> _onDeath;
};

class RefTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
    AutoreleasePool* pool() { return PoolManager::getInstance()->getCurrentPool(); }
};

TEST_F(RefTest, FreshObjectHasCountOneAndDiesAtDrainWithoutOwner)
{
    int deaths = 0;
    auto* p = new Probe(&deaths);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->autorelease();
    EXPECT_EQ(deaths, 0);
    pool()->clear();
    EXPECT_EQ(deaths, 1);
}

TEST_F(RefTest, RetainedObjectSurvivesDrainWithCountOne)
{
    int deaths = 0;
    // Calling autorelease() leaves the count at 1 and only schedules a release, so the retain
    // below makes it 2 and the drain brings it back to 1.
    auto* p = static_cast<Probe*>((new Probe(&deaths))->autorelease());
    p->retain(); // a parent takes it
    pool()->clear();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST_F(RefTest, TwoAutoreleasesScheduleTwoReleases)
{
    int deaths = 0;
    auto* p = new Probe(&deaths);
    // The count is now 2 and the pool will hold the same pointer twice; the drain takes it 2, 1,
    // 0, giving one death.
    p->retain();
    p->autorelease();
    p->autorelease();
    EXPECT_EQ(pool()->size(), 2u);
    pool()->clear();
    EXPECT_EQ(deaths, 1);
}

TEST_F(RefTest, ObjectAutoreleasedByDestructorDuringDrainWaitsForNextDrain)
{
    int innerDeaths = 0;
    int outerDeaths = 0;
    // The callback runs while clear() is still draining, so the inner probe joins the pool in the
    // middle of a drain.
    auto* outer = new Probe(&outerDeaths, [&] { (new Probe(&innerDeaths))->autorelease(); });
    outer->autorelease();
    pool()->clear();
    EXPECT_EQ(outerDeaths, 1);
    EXPECT_EQ(innerDeaths, 0);
    EXPECT_EQ(pool()->size(), 1u);
    pool()->clear();
    EXPECT_EQ(innerDeaths, 1);
}

TEST_F(RefTest, ObjectIdsIncreaseByOnePerConstruction)
{
    Probe a;
    Probe b;
    ScriptHandlerEntry* c = ScriptHandlerEntry::create(0);
    // Ids are compared relative to the first probe because earlier tests in the same process may
    // already have used some.
    EXPECT_EQ(b.objectId, a.objectId + 1);
    EXPECT_EQ(c->objectId, b.objectId + 1);
    EXPECT_GE(a.objectId, 1u);
    EXPECT_EQ(a.luaId, 0);
    EXPECT_EQ(a.scriptObject, nullptr);
}

TEST_F(RefTest, PoolStackNamesAndNesting)
{
    AutoreleasePool* bottom = pool();
    EXPECT_EQ(bottom->getName(), "kite autorelease pool");
    int deaths = 0;
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(pool(), &inner);
        auto* probe = new Probe(&deaths);
        probe->autorelease();
        EXPECT_TRUE(inner.contains(probe)); // lands in the current, innermost pool
        EXPECT_FALSE(bottom->contains(probe));
        EXPECT_EQ(bottom->size(), 0u);
    } // destroying the pool drains it and pops it
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(pool(), bottom);
}

TEST_F(RefTest, DestroyingManagerDrainsEveryPoolAndStartsFresh)
{
    int deaths = 0;
    (new Probe(&deaths))->autorelease();
    new AutoreleasePool("upper"); // owned by the manager's stack
    (new Probe(&deaths))->autorelease();
    PoolManager::destroyInstance();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(pool()->getName(), "kite autorelease pool");
    EXPECT_EQ(pool()->size(), 0u);
}

struct DeathNoticeCase
{
    const char* name;
    ScriptType engineType;
    // With a Lua engine, 0 means the engine does not know the object, and no notice is expected.
    int luaId;
    bool expectNotice;
};
KITE_PRINT_CASE_BY_NAME(DeathNoticeCase)

class RefDeathNotice : public RefTest, public ::testing::WithParamInterface<DeathNoticeCase>
{
};

TEST_P(RefDeathNotice, EngineHearsOfDeathOnlyWhenItKnowsTheObject)
{
    const DeathNoticeCase& c = GetParam();
    auto* engine = new test::RecordingScriptEngine(c.engineType);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* p = new Probe();
    p->luaId = c.luaId;
    // Kept as a Ref pointer for comparison after release() has destroyed the probe; it must not be
    // dereferenced then.
    Ref* address = p;
    p->release();
    if (c.expectNotice) {
        ASSERT_EQ(engine->removedObjects.size(), 1u);
        EXPECT_EQ(engine->removedObjects[0], address);
    } else {
        EXPECT_TRUE(engine->removedObjects.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefDeathNotice,
                         ::testing::Values(DeathNoticeCase{"LuaUnknown", kScriptTypeLua, 0, false},
                                           DeathNoticeCase{"LuaKnown", kScriptTypeLua, 7, true},
                                           DeathNoticeCase{"JsAlways", kScriptTypeJavascript, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefTest, NoEngineInstalledSendsNothingAndDoesNotCrash)
{
    ScriptEngineManager::destroyInstance();
    auto* p = new Probe();
    p->luaId = 3;
    p->release();
    // Peeking also shows that the release did not bring a manager into being.
    EXPECT_EQ(ScriptEngineManager::peekInstance(), nullptr);
}

} // namespace
