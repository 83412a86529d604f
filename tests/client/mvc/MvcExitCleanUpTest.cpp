#include "client/mvc/MvcTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/AppFacade.h"
#include "mvc/InstanceMaps.h"
#include "mvc/core/View.h"
#include "mvc/interfaces/IObserver.h"

namespace Mvc::test {
namespace {

class NoisyFacade : public Patterns::Facade
{
public:
    explicit NoisyFacade(const std::string& key) : Facade(key) {}
    ~NoisyFacade() override { std::fprintf(stderr, "[facade %s gone]", getMultitonKey().c_str()); }
};

class NoisyObserver : public Interfaces::IObserver
{
public:
    explicit NoisyObserver(const char* label) : _label(label) {}
    ~NoisyObserver() override { std::fprintf(stderr, "[%s gone]", _label); }
    void notifyObserver(const Interfaces::INotification&) const override {}
    bool compareNotifyContext(const void*) const override { return false; }

private:
    const char* _label;
};

// What is still registered when the process exits is deleted by the maps: facades first (with
// their cores, whose destructors find their maps detached or still there, never locked twice),
// then lone cores with their observers, and observers no view holds last.
TEST(MvcExitCleanUpDeathTest, WhatIsLeftAtExitIsDeletedInOrderWithoutDeadlock)
{
    EXPECT_EXIT(
        {
            new NoisyFacade("exit.a");
            AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
            Interfaces::IView* lone = Core::View::getInstance("exit.lone");
            auto* viewed = new NoisyObserver("viewed observer");
            mvc_observer_instance_map.insert(viewed);
            lone->registerObserver("n", viewed);
            mvc_observer_instance_map.insert(new NoisyObserver("stray observer"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[facade exit.a gone\\]\\[viewed observer gone\\]\\[stray observer gone\\]");
}

} // namespace
} // namespace Mvc::test
