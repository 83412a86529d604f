/*
 * Covers the facade's life by key, from lookup and creation through unlinking to deletion, and the
 * ways notifications travel through it. Notifications are sent by the facade itself, by a
 * broadcast to all facades, or by commands and proxies that find their facade by key. Mediators
 * and commands write to a shared log, which shows who was reached and in what order. The last two
 * tests need no fixture: one checks a notification's fields and text, the other a facade that has
 * lost its view.
 */
#include "client/mvc/MvcTestSupport.h"

#include <string>
#include <typeinfo>
#include <vector>

#include "mvc/core/View.h"
#include "mvc/patterns/Notification.h"

namespace Mvc::test {
namespace {

using Interfaces::IFacade;
using Interfaces::INotification;
using Patterns::Facade;

class MvcFacade : public FacadeTest
{
protected:
    Log log;
};

TEST_F(MvcFacade, GetInstanceReturnsTheKeysFacadeOrMakesAPlainOne)
{
    EXPECT_EQ(Facade::getInstance(key), facade);
    EXPECT_TRUE(Facade::hasCore(key));

    const std::string other = key + ".other";
    EXPECT_FALSE(Facade::hasCore(other));
    IFacade* made = Facade::getInstance(other);
    EXPECT_NE(made, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type, so this demands exactly Facade
    // and not a class derived from it.
    EXPECT_EQ(typeid(*made), typeid(Facade));
    EXPECT_EQ(made->getMultitonKey(), other);
    EXPECT_EQ(Facade::getInstance(other), made);
    // Deleting a facade also takes its key out of the map, as the next check shows.
    delete made;
    EXPECT_FALSE(Facade::hasCore(other));
}

TEST_F(MvcFacade, RemoveCoreUnlinksAndTheOldFacadeDoesNotTakeItsSuccessorAlong)
{
    Facade::removeCore(key + ".missing"); // nothing there: nothing happens
    EXPECT_TRUE(Facade::hasCore(key));

    auto* mediator = new TestMediator("m", {"n"}, &log);
    facade->registerMediator(mediator);
    // Only unlinks the key. The facade is not deleted, so the test still owns it and goes on using
    // it below.
    Facade::removeCore(key);
    EXPECT_FALSE(Facade::hasCore(key));

    IFacade* successor = Facade::getInstance(key);
    EXPECT_NE(successor, facade);
    EXPECT_FALSE(successor->hasMediator("m"));
    // The unlinked facade still works on its own cores.
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"m:register", "m:n"}));

    delete facade->removeMediator("m");
    delete facade;
    // Keeps the fixture from being left with a pointer to the deleted facade.
    facade = nullptr;
    // Deleting the old facade and its cores left the successor's entries alone.
    EXPECT_TRUE(Facade::hasCore(key));
    EXPECT_EQ(Facade::getInstance(key), successor);
    auto* again = new TestMediator("again", {"n"}, &log);
    successor->registerMediator(again);
    successor->sendNotification("n");
    // The log still holds the old facade's entries, so only the newest one is compared.
    EXPECT_EQ(log.back(), "again:n");
    delete successor->removeMediator("again");
    delete successor;
}

TEST_F(MvcFacade, BroadcastReachesEveryFacadeInKeyOrderAndMayMakeFacades)
{
    const std::string keyB = key + ".b";
    const std::string keyMade = key + ".made";
    IFacade* facadeB = Facade::getInstance(keyB);
    auto* inA = new TestMediator("in-a", {"all"}, &log);
    auto* inB = new TestMediator("in-b", {"all"}, &log);
    facade->registerMediator(inA);
    facadeB->registerMediator(inB);
    // A handler that looks facades up, and makes one, while the broadcast runs.
    inA->onHandle = [&](const INotification&) {
        EXPECT_EQ(Facade::getInstance(keyB), facadeB);
        // Adds to the set of facades while the broadcast is going through it; this must neither
        // block nor disturb the delivery to in-b.
        Facade::getInstance(keyMade);
    };
    // Drops the entries that the two registrations wrote.
    log.clear();
    Facade::broadcastNotification("all");
    EXPECT_EQ(log, (Log{"in-a:all", "in-b:all"}));
    EXPECT_TRUE(Facade::hasCore(keyMade));

    inA->onHandle = nullptr;
    Patterns::Notification built("all");
    Facade::broadcastNotification(built);
    // Two entries from each broadcast make four. The facade made by the handler has no mediators
    // and adds none.
    EXPECT_EQ(log.size(), 4u);

    delete facade->removeMediator("in-a");
    delete facadeB->removeMediator("in-b");
    delete facadeB;
    delete Facade::getInstance(keyMade);
}

TEST_F(MvcFacade, CommandsMediatorsAndProxiesReachTheFacadeThroughTheirKey)
{
    auto* proxy = new TestProxy("p");
    facade->registerProxy(proxy);
    auto* listener = new TestMediator("listener", {"from-proxy", "from-command"}, &log);
    facade->registerMediator(listener);
    auto* command = new TestCommand("c", &log);
    // Sends from inside its own run. The nested notification is delivered before the outer send
    // returns, so "listener:from-command" follows "c:go" in the log.
    command->onExecute = [command](const INotification&) { command->sendNotification("from-command"); };
    facade->registerCommand("go", command);

    proxy->sendNotification("from-proxy");
    facade->sendNotification("go");
    EXPECT_EQ(log, (Log{"listener:register", "listener:from-proxy", "c:go", "listener:from-command"}));

    delete facade->removeProxy("p");
    delete facade->removeMediator("listener");
    delete facade->removeCommand("go");
}

TEST_F(MvcFacade, NotifierWhoseKeyHasNoFacadeGetsAnEmptyOne)
{
    const std::string lonely = key + ".lonely";
    TestCommand command("c");
    command.initializeNotifier(lonely);
    command.sendNotification("anything");
    EXPECT_TRUE(Facade::hasCore(lonely));
    // The send created this facade as a side effect, so the test has to delete it.
    delete Facade::getInstance(lonely);
}

TEST_F(MvcFacade, BaseMediatorIsInterestedInNothing)
{
    const int observersBefore = liveObservers();
    auto* plain = new Patterns::Mediator("plain");
    facade->registerMediator(plain);
    // With no interests there is nothing to observe, yet the mediator is stored, as its removal
    // below proves.
    EXPECT_EQ(liveObservers(), observersBefore);
    EXPECT_TRUE(drain(plain->listNotificationInterests()).empty());
    EXPECT_EQ(facade->removeMediator("plain"), plain);
    delete plain;
}

TEST(MvcNotification, FieldsAndText)
{
    int body = 3;
    Patterns::Notification notification("change_scene", &body, "kind");
    EXPECT_EQ(notification.getName(), "change_scene");
    EXPECT_EQ(notification.getBody(), &body);
    EXPECT_EQ(notification.getType(), "kind");
    notification.setType("");
    notification.setBody(nullptr);
    EXPECT_EQ(notification.getBody(), nullptr);

    // The body appears as the name of its static type, not as an address, so a null body gives the
    // same text. That name depends on the compiler and is therefore computed here.
    const std::string expected =
        std::string("Notification Name: change_scene\nBody: ") + typeid(const void*).name() + "\nType: ";
    EXPECT_EQ(notification.toString(), expected);
    std::string out = "old";
    // This overload replaces what the string held and returns a reference to that same string.
    EXPECT_EQ(&notification.toString(out), &out);
    EXPECT_EQ(out, expected);
}

TEST(MvcNullView, FacadeWithoutViewIgnoresNotifications)
{
    struct ViewlessFacade : Facade
    {
        explicit ViewlessFacade(const std::string& key) : Facade(key)
        {
            delete _view;
            _view = nullptr;
        }
    };
    auto* viewless = new ViewlessFacade("MvcNullView");
    viewless->sendNotification("n");
    viewless->notifyObservers(Patterns::Notification("n"));
    // Sending without a view is silently ignored, but a question about a mediator has no answer
    // without one and throws.
    EXPECT_THROW(viewless->hasMediator("m"), std::runtime_error);
    delete viewless;
}

} // namespace
} // namespace Mvc::test
