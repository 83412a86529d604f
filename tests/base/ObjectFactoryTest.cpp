/*
 * Creates objects by class name through ObjectFactory. Widget registers through a static TInfo
 * before main runs, and the tests add further records with registerType, each naming a class and
 * at most two ways to create it. Records live in the shared factory and outlast a test, so names
 * used here must not clash. The created objects belong to the current pool, which the fixture
 * empties after each test.
 */
#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "base/Ref.h"

using namespace kite;

namespace {

class Widget : public Ref
{
public:
    static Ref* createInstance()
    {
        ++s_created;
        return (new Widget())->autorelease();
    }
    // Counts creations across all tests, so a test has to compare it with a value read beforehand
    // and not with a fixed number.
    static int s_created;
};
int Widget::s_created = 0;

class Other : public Ref
{
public:
    static Ref* createInstance() { return (new Other())->autorelease(); }
};

// Registered before main, as widget classes do.
ObjectFactory::TInfo s_widgetType("FactoryTestWidget", &Widget::createInstance);

class ObjectFactoryTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ObjectFactoryTest, StaticRegistrationCreatesANewAutoreleasedObjectEachCall)
{
    int before = Widget::s_created;
    Ref* a = ObjectFactory::getInstance()->createObject("FactoryTestWidget");
    Ref* b = ObjectFactory::getInstance()->createObject("FactoryTestWidget");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<Widget*>(a), nullptr);
    EXPECT_EQ(Widget::s_created, before + 2);
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(a));
}

TEST_F(ObjectFactoryTest, UnknownNameGivesNullUntilRegistered)
{
    auto* factory = ObjectFactory::getInstance();
    // Holds only while no one has registered this name, so no other test may use it. The
    // registration below stays in place after the test.
    EXPECT_EQ(factory->createObject("LateWidget"), nullptr);
    EXPECT_EQ(factory->createObject("factorytestwidget"), nullptr); // case-sensitive
    ObjectFactory::TInfo late;
    late._className = "LateWidget";
    // A record may carry a callable here instead of a plain function pointer in _creator; either
    // one alone is enough.
    late._creatorFunction = [] { return Other::createInstance(); };
    factory->registerType(late);
    EXPECT_NE(dynamic_cast<Other*>(factory->createObject("LateWidget")), nullptr);
}

TEST_F(ObjectFactoryTest, FirstRegistrationWins)
{
    // Offers Other under a name that Widget has held since before main, so the result does not
    // depend on the order of the tests. The later record is ignored and does not replace the
    // first.
    ObjectFactory::TInfo second;
    second._className = "FactoryTestWidget";
    second._creator = &Other::createInstance;
    ObjectFactory::getInstance()->registerType(second);
    EXPECT_NE(dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject("FactoryTestWidget")), nullptr);
}

TEST_F(ObjectFactoryTest, PlainCreatorTakesPrecedenceAndEmptyRecordGivesNull)
{
    // With both creators set, _creator is used and _creatorFunction is not, so a Widget comes out
    // and not an Other.
    ObjectFactory::TInfo both;
    both._className = "BothCreators";
    both._creator = &Widget::createInstance;
    both._creatorFunction = [] { return Other::createInstance(); };
    ObjectFactory::getInstance()->registerType(both);
    EXPECT_NE(dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject("BothCreators")), nullptr);

    // A known name whose record has no creator gives null, the same answer as an unknown name, so
    // callers cannot tell the two apart.
    ObjectFactory::TInfo empty;
    empty._className = "NoCreator";
    ObjectFactory::getInstance()->registerType(empty);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("NoCreator"), nullptr);
}

} // namespace
