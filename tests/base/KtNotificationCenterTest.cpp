/*
 * Looks up script handlers by name in a notification centre's observer list. FilledCenter puts a
 * prepared array into the centre, and the tests then ask getObserverHandlerByName for names that
 * match, come later or are absent. A result of 0 stands for no handler, whether the list is
 * missing, empty or has no match.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/AutoreleasePool.h"
#include "base/KtArrayObject.h"
#include "base/KtNotificationCenter.h"
#include "base/KtString.h"
#include "base/NotificationObserver.h"

using namespace kite;

namespace {

// A centre with a given observer list; nothing else fills one.
class FilledCenter : public __NotificationCenter
{
public:
    // Takes its own reference to the list. There is no destructor here because the base class
    // releases _observers when the centre dies, so leaving out the retain would release the pool's
    // reference instead.
    explicit FilledCenter(__Array* observers)
    {
        _observers = observers;
        if (_observers)
            _observers->retain();
    }
};

class NotificationCenterTest : public ::testing::Test
{
protected:
    AutoreleasePool pool{"NotificationCenterTest"};
};

TEST_F(NotificationCenterTest, FindsTheHandlerOfTheFirstObserverWithTheName)
{
    __Array* observers = __Array::create();
    observers->addObject(NotificationObserver::create("start", 11));
    observers->addObject(__String::create("not an observer"));
    observers->addObject(NotificationObserver::create("tick", 12));
    observers->addObject(NotificationObserver::create("start", 13));
    observers->addObject(nullptr);
    observers->addObject(NotificationObserver::create("hidden", 14)); // after the first null slot
    FilledCenter center(observers);

    // "start" gives 11 and not 13 because the first match wins. "tick" shows that an object of
    // another type is skipped, while "hidden" shows that a null slot ends the search. "star" finds
    // nothing, as names must match whole.
    struct Case
    {
        std::string name;
        int handler;
    } cases[] = {{"start", 11}, {"tick", 12}, {"hidden", 0}, {"absent", 0}, {"", 0}, {"star", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(center.getObserverHandlerByName(c.name), c.handler) << "\"" << c.name << "\"";
}

TEST_F(NotificationCenterTest, NoObserverListGivesZero)
{
    __NotificationCenter bare;
    EXPECT_EQ(bare.getObserverHandlerByName("start"), 0);
    FilledCenter empty(__Array::create());
    EXPECT_EQ(empty.getObserverHandlerByName("start"), 0);
}

TEST_F(NotificationCenterTest, CentreHoldsItsListUntilItDies)
{
    __Array* observers = __Array::create();
    {
        FilledCenter center(observers);
        // One reference from the pool and one from the centre.
        EXPECT_EQ(observers->getReferenceCount(), 2u);
    }
    EXPECT_EQ(observers->getReferenceCount(), 1u);
}

} // namespace
