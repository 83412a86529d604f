/*
 * Measures sending a notification through a facade to a varying number of mediators. Each mediator
 * names "tick" as its interest, and its handler adds one to a counter that lives in the benchmark
 * function, which is reported as a rate beside the sends.
 */
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <vector>

#include "mvc/interfaces/INotification.h"
#include "mvc/patterns/Facade.h"
#include "mvc/patterns/Mediator.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace {

class CountingMediator : public Mvc::Patterns::Mediator
{
public:
    CountingMediator(const std::string& name, long* count) : Mediator(name), _count(count) {}

    Mvc::Interfaces::IAggregate<std::string>* listNotificationInterests() const override
    {
        return new Mvc::Patterns::StdContainerAggregate<std::list<std::string>>(std::list<std::string>{"tick"});
    }
    void handleNotification(const Mvc::Interfaces::INotification& notification) override
    {
        (void)notification;
        ++*_count;
    }

private:
    // Borrowed from the benchmark function; it must outlive the mediator.
    long* _count;
};

// Notifications sent through a facade, each delivered to state.range(0) mediators interested in
// its name.
void BM_FacadeNotification(benchmark::State& state)
{
    const int observers = static_cast<int>(state.range(0));
    auto* facade = new Mvc::Patterns::Facade("bench");
    long delivered = 0;
    std::vector<std::string> names;
    for (int i = 0; i < observers; ++i) {
        names.push_back("listener" + std::to_string(i));
        facade->registerMediator(new CountingMediator(names.back(), &delivered));
    }
    const std::string name = "tick";
    int body = 0;
    for (auto _ : state)
        facade->sendNotification(name, &body, "");
    benchmark::DoNotOptimize(delivered);
    // Items are sends, not deliveries: 1000 iterations with 10 mediators count 1000 items, while
    // each delivery adds to the other counter.
    state.SetItemsProcessed(state.iterations());
    state.counters["deliveries/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    // The mediators are taken out by name and deleted while the facade still exists.
    for (const std::string& mediator : names)
        delete facade->removeMediator(mediator);
    delete facade;
}
BENCHMARK(BM_FacadeNotification)->Arg(1)->Arg(10);

} // namespace
