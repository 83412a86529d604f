/*
 * Sends notifications through a facade and compares the log of what ran with the expected order,
 * also while handlers remove, add or throw in the middle of a delivery. add and drop wrap
 * registration and removal: the test creates the mediators, and drop deletes what removeMediator
 * hands back. FacadeTest supplies the key and the facade and fails a test that leaves objects
 * alive. The last test builds a view directly to see which objects it owns.
 */
#include "client/mvc/MvcTestSupport.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "mvc/core/View.h"
#include "mvc/patterns/Notification.h"

namespace Mvc::test {
namespace {

using Interfaces::INotification;

class MvcView : public FacadeTest
{
protected:
    // The returned pointer serves for comparing and for setting onHandle; the mediator stays alive
    // until the test drops or deletes it.
    TestMediator* add(const std::string& name, std::list<std::string> interests)
    {
        auto* mediator = new TestMediator(name, std::move(interests), &log);
        facade->registerMediator(mediator);
        return mediator;
    }
    // An unknown name does no harm: removeMediator gives null, and deleting null does nothing.
    void drop(const std::string& name) { delete facade->removeMediator(name); }

    Log log;
};

TEST_F(MvcView, ObserversOfANameRunInRegistrationOrder)
{
    add("a", {"n"});
    auto* command = new TestCommand("cmd", &log);
    facade->registerCommand("n", command);
    add("b", {"other", "n"});
    log.clear();

    facade->sendNotification("n");
    facade->sendNotification("nobody listens");
    EXPECT_EQ(log, (Log{"a:n", "cmd:n", "b:n"}));

    drop("a");
    drop("b");
    delete facade->removeCommand("n");
}

TEST_F(MvcView, MediatorWhoseNameIsTakenIsIgnored)
{
    auto* first = add("same", {"n"});
    // Lives on the stack, which works because the facade does not take a mediator whose name is in
    // use.
    TestMediator second("same", {"n"}, &log);
    facade->registerMediator(&second);

    EXPECT_EQ(&facade->retrieveMediator("same"), first);
    // The key is set on registration, so an empty one shows that second was left untouched.
    EXPECT_EQ(second.getMultitonKey(), "");
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"same:register", "same:n"}));
    EXPECT_EQ(facade->removeMediator("same"), first);
    delete first;
}

TEST_F(MvcView, RemovedMediatorIsHandedBackOnceWithItsObservers)
{
    const int observersBefore = liveObservers();
    auto* mediator = add("m", {"x", "y", "x"});
    // One observer per listed interest, repeats included: x, y, x makes three.
    EXPECT_EQ(liveObservers(), observersBefore + 3);
    EXPECT_EQ(mediator->getMultitonKey(), key);

    EXPECT_EQ(facade->removeMediator("m"), mediator);
    EXPECT_EQ(liveObservers(), observersBefore);
    EXPECT_EQ(facade->removeMediator("m"), nullptr);
    EXPECT_FALSE(facade->hasMediator("m"));
    // With the observers gone this reaches nobody, so the log ends at m:remove.
    facade->sendNotification("x");
    EXPECT_EQ(log, (Log{"m:register", "m:remove"}));
    delete mediator;
}

TEST_F(MvcView, UnknownNamesAndContextsChangeNothing)
{
    add("m", {"n"});
    Interfaces::IView* view = Core::View::getInstance(key);
    int unrelated = 0;
    // Observers are matched by context address; that of a local int belongs to no observer, so m
    // still gets n.
    view->removeObserver("n", &unrelated);
    view->removeObserver("unknown", &unrelated);
    EXPECT_EQ(facade->removeMediator("unknown"), nullptr);
    EXPECT_FALSE(facade->hasMediator("unknown"));
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"m:register", "m:n"}));
    drop("m");
}

TEST_F(MvcView, MediatorNamesAreListedSorted)
{
    add("c", {});
    add("a", {});
    add("b", {});
    EXPECT_EQ(drain(Core::View::getInstance(key)->listMediatorNames()), (std::vector<std::string>{"a", "b", "c"}));
    drop("a");
    drop("b");
    drop("c");
}

// Handlers that change the registrations of the name being delivered.
TEST_F(MvcView, HandlerRemovingItselfAndALaterObserver)
{
    auto* a = add("a", {"n"});
    add("b", {"n"});
    add("c", {"n"});
    a->onHandle = [this](const INotification&) {
        drop("c");
        drop("a"); // deletes the mediator whose handler is running; nothing of it is used afterwards
    };
    log.clear();
    facade->sendNotification("n");
    facade->sendNotification("n");
    // First send: a runs, removes c before its turn and then itself, and b still runs. Second
    // send: only b is left.
    EXPECT_EQ(log, (Log{"a:n", "c:remove", "a:remove", "b:n", "b:n"}));
    drop("b");
}

TEST_F(MvcView, MediatorRegisteredDuringDeliveryWaitsForTheNextSend)
{
    auto* a = add("a", {"n"});
    add("b", {"n"});
    a->onHandle = [this, a](const INotification&) {
        a->onHandle = nullptr;
        add("late", {"n"});
    };
    log.clear();
    facade->sendNotification("n");
    facade->sendNotification("n");
    // The first send covers a and b as they stood at its start; late logs just its registration
    // there and is served last in the second.
    EXPECT_EQ(log, (Log{"a:n", "late:register", "b:n", "a:n", "b:n", "late:n"}));
    drop("a");
    drop("b");
    drop("late");
}

TEST_F(MvcView, ReplacementAtAFreedObserversAddressIsNotCalled)
{
    // b's observer is freed and the newcomer's observer is allocated right after: the allocator
    // may hand out the same address, which must not pass for b's registration.
    auto* a = add("a", {"n"});
    add("b", {"n"});
    a->onHandle = [this, a](const INotification&) {
        a->onHandle = nullptr;
        drop("b");
        add("newcomer", {"n"});
    };
    log.clear();
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"a:n", "b:remove", "newcomer:register"}));
    drop("a");
    drop("newcomer");
}

TEST_F(MvcView, NestedSendIsDeliveredInFullFirst)
{
    auto* a = add("a", {"outer"});
    add("b", {"outer", "inner"});
    add("c", {"inner"});
    a->onHandle = [this](const INotification&) { facade->sendNotification("inner"); };
    log.clear();
    facade->sendNotification("outer");
    // The inner send runs within a's handler, so b and c get inner before b gets outer.
    EXPECT_EQ(log, (Log{"a:outer", "b:inner", "c:inner", "b:outer"}));
    drop("a");
    drop("b");
    drop("c");
}

TEST_F(MvcView, HandlerExceptionReachesTheSenderAndStopsTheDelivery)
{
    auto* a = add("a", {"n"});
    add("b", {"n"});
    a->onHandle = [](const INotification&) { throw std::logic_error("handler failed"); };
    log.clear();
    // a throws before b's turn, so b is missing from the log.
    EXPECT_THROW(facade->sendNotification("n"), std::logic_error);
    EXPECT_EQ(log, (Log{"a:n"}));
    // The view stays usable.
    a->onHandle = nullptr;
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"a:n", "a:n", "b:n"}));
    drop("a");
    drop("b");
}

TEST(MvcViewLifetime, DeletingAViewDeletesItsObserversButNotItsMediators)
{
    const int observersBefore = liveObservers();
    const int objectsBefore = liveObjects();
    Log log;
    auto* view = new Core::View("MvcViewLifetime");
    auto* mediator = new TestMediator("m", {"n", "o"}, &log);
    view->registerMediator(mediator);
    EXPECT_EQ(Core::View::getInstance("MvcViewLifetime"), view);
    EXPECT_EQ(liveObservers(), observersBefore + 2);

    // Mediators belong to whoever created them: the observer count falls by two, the mediator
    // stays alive, and the lack of an m:remove entry shows that its onRemove was not called.
    delete view;
    EXPECT_EQ(liveObservers(), observersBefore);
    EXPECT_EQ(liveObjects(), objectsBefore + 1);
    EXPECT_EQ(log, (Log{"m:register"}));
    delete mediator;

    // The key is free again.
    Interfaces::IView* again = Core::View::getInstance("MvcViewLifetime");
    EXPECT_NE(again, nullptr);
    // getInstance made this view for the free key, and the test has to delete it.
    delete again;
}

} // namespace
} // namespace Mvc::test
