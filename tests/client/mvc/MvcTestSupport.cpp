/*
 * Counts the live observers by visiting the entries of the observer instance map.
 */
#include "client/mvc/MvcTestSupport.h"

#include "mvc/InstanceMaps.h"

namespace Mvc::test {

int liveObservers()
{
    int count = 0;
    mvc_observer_instance_map.forEachValue([&count](Interfaces::IObserver*) { ++count; });
    return count;
}

} // namespace Mvc::test
