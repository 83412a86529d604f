/*
 * Supplies the mediator, command and proxy doubles, the facade fixture and the helpers that the
 * MVC tests share. The doubles write their events to an optional Log owned by the test, and count
 * themselves in liveObjects from constructor to destructor. FacadeTest notes that count before a
 * test and compares it afterwards, so an object that outlives its test makes the test fail.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "mvc/interfaces/INotification.h"
#include "mvc/patterns/Facade.h"
#include "mvc/patterns/Mediator.h"
#include "mvc/patterns/Notification.h"
#include "mvc/patterns/Proxy.h"
#include "mvc/patterns/SimpleCommand.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace Mvc::test {

// Everything the test objects do, in order ("name:event").
using Log = std::vector<std::string>;

// Live test objects of all kinds: every test ends with none, or ownership went wrong.
inline int& liveObjects()
{
    // A static inside an inline function is one object for the whole program, so all test files
    // share this counter.
    static int count = 0;
    return count;
}

// Mediator whose interests are chosen by the test and whose reaction to a notification can be set
// through onHandle. The log may be null; otherwise it has to outlive the mediator's registration,
// since onRemove still writes to it.
class TestMediator : public Patterns::Mediator
{
public:
    TestMediator(const std::string& name, std::list<std::string> interests, Log* log = nullptr)
        : Mediator(name), interests(std::move(interests)), log(log)
    {
        ++liveObjects();
    }
    ~TestMediator() override { --liveObjects(); }

    Interfaces::IAggregate<std::string>* listNotificationInterests() const override
    {
        // Each call makes a new aggregate that holds its own copy of the list, so it does not
        // depend on the mediator staying alive.
        return new Patterns::StdContainerAggregate<std::list<std::string>>(std::list<std::string>(interests));
    }
    void handleNotification(const Interfaces::INotification& notification) override
    {
        // Logging comes before the callback, so the entry stands even if onHandle throws or
        // deletes this mediator.
        if (log)
            log->push_back(getMediatorName() + ":" + notification.getName());
        if (onHandle)
            onHandle(notification);
    }
    void onRegister() override
    {
        if (log)
            log->push_back(getMediatorName() + ":register");
    }
    void onRemove() override
    {
        if (log)
            log->push_back(getMediatorName() + ":remove");
    }

    std::list<std::string> interests;
    Log* log;
    std::function<void(const Interfaces::INotification&)> onHandle;
};

class TestCommand : public Patterns::SimpleCommand
{
public:
    TestCommand(const std::string& label, Log* log = nullptr) : label(label), log(log) { ++liveObjects(); }
    ~TestCommand() override { --liveObjects(); }

    void execute(const Interfaces::INotification& notification) override
    {
        if (log)
            log->push_back(label + ":" + notification.getName());
        if (onExecute)
            onExecute(notification);
    }

    std::string label;
    Log* log;
    std::function<void(const Interfaces::INotification&)> onExecute;
};

class TestProxy : public Patterns::Proxy
{
public:
    TestProxy(const std::string& name, const void* data = nullptr, Log* log = nullptr) : Proxy(name, data), log(log)
    {
        ++liveObjects();
    }
    ~TestProxy() override { --liveObjects(); }

    void onRegister() override
    {
        if (log)
            log->push_back(getProxyName() + ":register");
    }
    void onRemove() override
    {
        if (log)
            log->push_back(getProxyName() + ":remove");
    }

    Log* log;
};

// A plain facade under a key of the test's own, deleted (with its cores) after the test. Every
// test object must have been deleted by then.
class FacadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key joins suite and test name, such as MvcView.MediatorNamesAreListedSorted, so that
        // tests do not share cores.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        key = std::string(info->test_suite_name()) + "." + info->name();
        startObjects = liveObjects();
        facade = new Patterns::Facade(key);
    }
    void TearDown() override
    {
        delete facade;
        EXPECT_FALSE(Patterns::Facade::hasCore(key));
        EXPECT_EQ(liveObjects(), startObjects) << "test objects leaked or were deleted twice";
    }

    std::string key;
    Patterns::Facade* facade = nullptr;
    int startObjects = 0;
};

// The strings an aggregate yields, deleting the aggregate and its iterator.
inline std::vector<std::string> drain(Interfaces::IAggregate<std::string>* aggregate)
{
    std::vector<std::string> names;
    Interfaces::IIterator<std::string>* iterator = aggregate->getIterator();
    // The iterator starts before the first element, so moveNext comes first; an empty aggregate
    // gives an empty vector.
    while (iterator->moveNext())
        names.push_back(iterator->getCurrent());
    // The iterator goes first because it may walk a list that the aggregate owns.
    delete iterator;
    delete aggregate;
    return names;
}

// How many observers are alive (entered in the observer map).
int liveObservers();

} // namespace Mvc::test
