/*
 * Exercises registering, running, replacing and removing commands and proxies through a facade,
 * with live observers counted alongside. The test doubles append "name:event" entries to a log
 * that the tests compare whole, so a missing, extra or reordered call shows up. Removal hands back
 * the registered pointer, and the test deletes what it made with new. Commands and proxies differ
 * on a taken name: a later command replaces the earlier one, while a later proxy is turned away.
 */
#include "client/mvc/MvcTestSupport.h"

#include <string>
#include <vector>

#include "mvc/core/Controller.h"
#include "mvc/core/Model.h"
#include "mvc/patterns/Notification.h"

namespace Mvc::test {
namespace {

using Interfaces::INotification;

class MvcController : public FacadeTest
{
protected:
    Log log;
};

TEST_F(MvcController, LaterCommandReplacesTheFirstAndEachSendRunsOneCommandOnce)
{
    const int observersBefore = liveObservers();
    // Lives on the stack, so replacing it must drop the pointer without deleting it.
    TestCommand first("first", &log);
    auto* second = new TestCommand("second", &log);
    facade->registerCommand("n", &first);
    facade->registerCommand("n", second);
    // Two registrations under one name add one observer; a second observer would run the command
    // twice for each send.
    EXPECT_EQ(liveObservers(), observersBefore + 1);
    EXPECT_EQ(second->getMultitonKey(), key);

    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"second:n"}));

    EXPECT_EQ(facade->removeCommand("n"), second);
    EXPECT_EQ(liveObservers(), observersBefore);
    EXPECT_EQ(facade->removeCommand("n"), nullptr);
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"second:n"}));

    // Registered again: one new observer, one run.
    facade->registerCommand("n", second);
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"second:n", "second:n"}));
    delete facade->removeCommand("n");
}

TEST_F(MvcController, UnknownNamesDoNothing)
{
    Interfaces::IController* controller = Core::Controller::getInstance(key);
    controller->executeCommand(Patterns::Notification("unknown"));
    EXPECT_EQ(facade->removeCommand("unknown"), nullptr);
    EXPECT_FALSE(facade->hasCommand("unknown"));
}

TEST_F(MvcController, CommandMayReplaceItselfWhileItRuns)
{
    auto* first = new TestCommand("first", &log);
    first->onExecute = [this, first](const INotification&) {
        EXPECT_EQ(facade->removeCommand("n"), first);
        facade->registerCommand("n", new TestCommand("next", &log));
        // Must stay last: the lambda belongs to first->onExecute, so its captures may go with the
        // command.
        delete first;
    };
    facade->registerCommand("n", first);
    facade->sendNotification("n");
    facade->sendNotification("n");
    // The replacement registered during the first send does not run until the second one.
    EXPECT_EQ(log, (Log{"first:n", "next:n"}));
    delete facade->removeCommand("n");
}

TEST_F(MvcController, EmptyEntryRunsNothingAndTakesItsObserverAlong)
{
    const int observersBefore = liveObservers();
    // A null command still makes an entry: hasCommand reports none and removal returns null, but
    // the observer count must come back to where it began.
    facade->registerCommand("n", nullptr);
    EXPECT_FALSE(facade->hasCommand("n"));
    facade->sendNotification("n");
    EXPECT_EQ(facade->removeCommand("n"), nullptr);
    EXPECT_EQ(liveObservers(), observersBefore);

    auto* command = new TestCommand("c", &log);
    facade->registerCommand("n", command);
    facade->sendNotification("n");
    EXPECT_EQ(log, (Log{"c:n"}));
    delete facade->removeCommand("n");
}

TEST_F(MvcController, NamesAreListedSorted)
{
    TestCommand a("a"), b("b");
    facade->registerCommand("zz", &a);
    facade->registerCommand("aa", &b);
    // Registered as zz, then aa, so a list in registration order would fail here.
    EXPECT_EQ(drain(Core::Controller::getInstance(key)->listNotificationNames()),
              (std::vector<std::string>{"aa", "zz"}));
    facade->removeCommand("zz");
    facade->removeCommand("aa");
}

class MvcModel : public FacadeTest
{
protected:
    Log log;
};

TEST_F(MvcModel, ProxyWhoseNameIsTakenIsNotStored)
{
    auto* first = new TestProxy("p", nullptr, &log);
    TestProxy second("p", nullptr, &log);
    facade->registerProxy(first);
    // The stack proxy is refused without an error and its register hook does not run, hence the
    // single "p:register" in the log.
    facade->registerProxy(&second);

    EXPECT_EQ(&facade->retrieveProxy("p"), first);
    EXPECT_EQ(log, (Log{"p:register"}));
    EXPECT_EQ(facade->removeProxy("p"), first);
    EXPECT_EQ(log, (Log{"p:register", "p:remove"}));
    EXPECT_EQ(facade->removeProxy("p"), nullptr);
    EXPECT_FALSE(facade->hasProxy("p"));
    delete first;
}

TEST_F(MvcModel, DataStaysNullUntilSetAndProxiesAreListedSorted)
{
    auto* proxy = new TestProxy("b");
    facade->registerProxy(proxy);
    // A null proxy is accepted quietly and leaves no entry: the list below holds just "a" and "b".
    facade->registerProxy(nullptr);
    EXPECT_EQ(proxy->getMultitonKey(), key);
    EXPECT_EQ(facade->retrieveProxy("b").getData(), nullptr);
    int value = 7;
    facade->retrieveProxy("b").setData(&value);
    EXPECT_EQ(facade->retrieveProxy("b").getData(), &value);

    auto* other = new TestProxy("a");
    facade->registerProxy(other);
    EXPECT_EQ(drain(Core::Model::getInstance(key)->listProxyNames()), (std::vector<std::string>{"a", "b"}));
    delete facade->removeProxy("a");
    delete facade->removeProxy("b");
}

} // namespace
} // namespace Mvc::test
