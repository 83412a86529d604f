/*
 * Checks the exception type and exact text that each failing operation produces, and the formatter
 * that builds such texts. Most cases sit in one table of triggers, run in a loop that tells
 * std::out_of_range from std::runtime_error. Helper classes take cores away after construction to
 * reach the errors about null cores. They use keys of their own, because the fixture's key already
 * has a facade and cores, and a second instance for a key throws.
 */
#include "client/mvc/MvcTestSupport.h"

#include <functional>
#include <list>
#include <map>
#include <stdexcept>
#include <string>

#include "mvc/InstanceMaps.h"
#include "mvc/ThrowException.h"
#include "mvc/core/Controller.h"
#include "mvc/core/Model.h"
#include "mvc/core/View.h"
#include "mvc/patterns/Iterator.h"
#include "mvc/patterns/Observer.h"

namespace Mvc::test {
namespace {

using Interfaces::INotification;

// A facade whose cores are gone: every operation on them must say which core is missing.
class CorelessFacade : public Patterns::Facade
{
public:
    // The base constructor has made the cores by now. Each pointer is nulled after its delete, so
    // later operations meet a null core and not a freed one.
    explicit CorelessFacade(const std::string& key) : Facade(key)
    {
        delete _view;
        _view = nullptr;
        delete _model;
        _model = nullptr;
        delete _controller;
        _controller = nullptr;
    }
};

// A controller that loses its view after registering.
class ViewlessController : public Core::Controller
{
public:
    explicit ViewlessController(const std::string& key) : Controller(key) {}
    // Forgets the pointer without deleting the view, which stays in the instance map until the
    // test takes it out.
    void dropView() { _view = nullptr; }
};

// One row of the table: trigger must throw, and the text must equal message in full.
struct ErrorCase
{
    const char* what;
    std::function<void()> trigger;
    std::string message;
    // Says which of two unrelated exception types is due: std::out_of_range derives from
    // std::logic_error, so a handler for std::runtime_error would not catch it. Rows that leave it
    // out expect std::runtime_error.
    bool outOfRange = false;
};

class MvcErrors : public FacadeTest
{
};

TEST_F(MvcErrors, EveryErrorCarriesItsFixedMessage)
{
    const std::string corelessKey = key + ".coreless";
    auto* coreless = new CorelessFacade(corelessKey);
    // The const references select the const overloads of the retrieve methods, which must report
    // the same texts.
    const Patterns::Facade& constCoreless = *coreless;
    const Patterns::Facade& constFacade = *facade;
    TestProxy proxy("p");
    TestMediator mediator("m", {});
    // Must not be registered with a working controller before the table runs: that would give it a
    // key, and the "notifier without key" row would no longer throw.
    TestCommand command("c");
    const std::string longName(3000, 'x');

    using ContextObserver = Patterns::Observer<void (TestMediator::*)(const INotification&), TestMediator>;
    std::map<std::string, int> numbers{{"one", 1}};
    using MapIterator = Patterns::Iterator<std::map<std::string, int>>;

    // The rows capture locals by reference and share them, so a row must leave the facade, the
    // coreless facade and the doubles usable for the rows after it. In the "second ..." rows the
    // constructor itself throws, so there is no object to clean up.
    const ErrorCase cases[] = {
        {"second facade", [&] { Patterns::Facade again(key); },
         "Facade instance for this Multiton key already constructed!"},
        {"second view", [&] { Core::View again(key); }, "View instance for this Multiton key already constructed!"},
        {"second controller", [&] { Core::Controller again(key); },
         "Controller instance for this Multiton key already constructed!"},
        {"second model", [&] { Core::Model again(key); }, "Model instance for this Multiton key already constructed!"},
        {"notifier without key", [&] { command.sendNotification("x"); },
         "Multiton key for this Notifier not yet initialized!"},
        {"observer without context",
         [&] {
             ContextObserver(&TestMediator::handleNotification, nullptr).notifyObserver(Patterns::Notification("n"));
         },
         "Notify context is null."},
        {"observer without method",
         [&] { ContextObserver(nullptr, &mediator).notifyObserver(Patterns::Notification("n")); },
         "Notify method is null."},
        {"unknown mediator", [&] { facade->retrieveMediator("nobody"); },
         "Cannot find any mediator with name: [nobody]."},
        {"unknown mediator, const", [&] { constFacade.retrieveMediator("nobody"); },
         "Cannot find any mediator with name: [nobody]."},
        {"unknown command", [&] { facade->retrieveCommand("nothing"); },
         "Cannot find any command with notification name: [nothing]."},
        {"unknown command, const", [&] { constFacade.retrieveCommand("nothing"); },
         "Cannot find any command with notification name: [nothing]."},
        {"unknown proxy", [&] { facade->retrieveProxy("none"); }, "Cannot find any proxy with name: [none]."},
        {"unknown proxy, const", [&] { constFacade.retrieveProxy("none"); },
         "Cannot find any proxy with name: [none]."},
        {"register command without controller", [&] { coreless->registerCommand("c", &command); },
         "Cannot register command [c]. Controller is null."},
        {"remove command without controller", [&] { coreless->removeCommand("c"); },
         "Cannot remove command [c]. Controller is null."},
        {"retrieve command without controller", [&] { coreless->retrieveCommand("c"); },
         "Cannot retrieve command [c]. Controller is null."},
        {"retrieve command without controller, const", [&] { constCoreless.retrieveCommand("c"); },
         "Cannot retrieve command [c]. Controller is null."},
        {"find command without controller", [&] { coreless->hasCommand("c"); },
         "Cannot find command [c]. Controller is null."},
        {"register proxy without model", [&] { coreless->registerProxy(&proxy); },
         "Cannot register proxy [p]. Model is null."},
        {"register null proxy without model", [&] { coreless->registerProxy(nullptr); },
         "Cannot register proxy [NULL]. Model is null."},
        {"retrieve proxy without model", [&] { coreless->retrieveProxy("p"); },
         "Cannot retrieve proxy [p]. Model is null."},
        {"retrieve proxy without model, const", [&] { constCoreless.retrieveProxy("p"); },
         "Cannot retrieve proxy [p]. Model is null."},
        {"remove proxy without model", [&] { coreless->removeProxy("p"); }, "Cannot remove proxy [p]. Model is null."},
        {"find proxy without model", [&] { coreless->hasProxy("p"); }, "Cannot find proxy [p]. Model is null."},
        {"register mediator without view", [&] { coreless->registerMediator(&mediator); },
         "Cannot register mediator [m]. View is null."},
        {"register null mediator without view", [&] { coreless->registerMediator(nullptr); },
         "Cannot register mediator [NULL]. View is null."},
        {"retrieve mediator without view", [&] { coreless->retrieveMediator("m"); },
         "Cannot retrieve mediator [m]. View is null."},
        {"retrieve mediator without view, const", [&] { constCoreless.retrieveMediator("m"); },
         "Cannot retrieve mediator [m]. View is null."},
        {"remove mediator without view", [&] { coreless->removeMediator("m"); },
         "Cannot remove mediator [m]. View is null."},
        {"find mediator without view", [&] { coreless->hasMediator("m"); }, "Cannot find mediator [m]. View is null."},
        {"iterator without range", [&] { MapIterator().moveNext(); }, "Begin iterator is null."},
        {"iterator without range, read", [&] { MapIterator().getCurrent(); }, "Begin iterator is null."},
        {"read before moveNext", [&] { MapIterator(numbers.cbegin(), numbers.cend()).getCurrent(); },
         "Iterator is out of range. Please use moveNext() method.", true},
        {"read past the end",
         [&] {
             MapIterator iterator(numbers.cbegin(), numbers.cend());
             // Steps past the single entry until moveNext returns false. Reading then must ask for
             // reset(), whereas the row above, which has not moved yet, must ask for moveNext().
             while (iterator.moveNext()) {
             }
             *iterator;
         },
         "Iterator is out of range. Please use reset() method.", true},
        {"name too long for the buffer", [&] { facade->retrieveProxy(longName); },
         ("Cannot find any proxy with name: [" + longName).substr(0, 1023)},
    };

    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.trigger();
            // ADD_FAILURE records the failure and goes on, where FAIL would return at once,
            // skipping the remaining rows and the delete after the loop.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::out_of_range& error) {
            EXPECT_TRUE(c.outOfRange) << "thrown as std::out_of_range";
            // Comparing with a std::string compares the characters, not the pointers. For the
            // 3000-character name, the 34 characters up to and including "[" leave room for 989 of
            // the x's, and the closing "]." is cut off.
            EXPECT_EQ(error.what(), c.message);
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.outOfRange) << "thrown as std::runtime_error";
            EXPECT_EQ(error.what(), c.message);
        }
    }
    delete coreless;
}

TEST_F(MvcErrors, ControllerWithoutViewCannotRegisterOrRemove)
{
    const std::string viewlessKey = key + ".viewless";
    // Built directly, without a facade, so the test has to dispose of both the controller and the
    // view made for its key.
    auto* controller = new ViewlessController(viewlessKey);
    TestCommand first("first");
    controller->registerCommand("kept", &first);
    controller->dropView();

    TestCommand second("second");
    // The inner handler checks the text and rethrows, so that EXPECT_THROW can still check the
    // type. Without the rethrow the macro would see no exception.
    EXPECT_THROW(
        {
            try {
                controller->registerCommand("new", &second);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Cannot register command [new]. View is null.");
                throw;
            }
        },
        std::runtime_error);
    // The failed registration must not leave a command behind that no observer would ever run.
    EXPECT_FALSE(controller->hasCommand("new"));
    // A name that already has a command needs no new observer: it is simply replaced.
    controller->registerCommand("kept", &second);
    EXPECT_EQ(&controller->retrieveCommand("kept"), &second);
    EXPECT_THROW(
        {
            try {
                controller->removeCommand("kept");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Cannot remove command with notification name: [kept]. View is null.");
                throw;
            }
        },
        std::runtime_error);
    // The call that threw had already taken the command out, so this one finds nothing and returns
    // null without needing the view.
    EXPECT_EQ(controller->removeCommand("kept"), nullptr);
    delete controller;
    // dropView only cleared the controller's pointer, so the view is taken out of the map and
    // deleted here.
    delete mvc_view_instance_map.remove(viewlessKey);
}

TEST(MvcThrowException, FormatsLikePrintfAndCutsAt1024Bytes)
{
    try {
        throwException<std::invalid_argument>("%s=%d [%5.2f]", "answer", 42, 3.14159);
        FAIL() << "nothing thrown";
    } catch (const std::invalid_argument& error) {
        // %5.2f rounds to 3.14 and pads it to five characters, which gives the space after the
        // bracket.
        EXPECT_STREQ(error.what(), "answer=42 [ 3.14]");
    }
    const std::string name(5000, 'n');
    try {
        throwException<std::runtime_error>("<%s>", name.c_str());
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        // The full text would be 5002 characters. A 1024-byte buffer keeps 1023 and the
        // terminator: "<" and 1022 n's.
        EXPECT_EQ(text.size(), 1023u);
        EXPECT_EQ(text, ("<" + name).substr(0, 1023));
    }
}

} // namespace
} // namespace Mvc::test
