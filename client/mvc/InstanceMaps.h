#pragma once

#include "mvc/InstanceMap.h"

namespace Mvc {
namespace Interfaces {
class IController;
class IFacade;
class IModel;
class IObserver;
class IView;
} // namespace Interfaces

// The multitons: one facade and one of each core per multiton key, and every live observer
// keyed by its address. Destroyed in reverse order at exit: the facades first (with their
// cores), the observers last.
extern InstanceMap<Interfaces::IObserver, 4> mvc_observer_instance_map;
extern InstanceMap<Interfaces::IController, 3> mvc_controller_instance_map;
extern InstanceMap<Interfaces::IModel, 2> mvc_model_instance_map;
extern InstanceMap<Interfaces::IView, 1> mvc_view_instance_map;
extern InstanceMap<Interfaces::IFacade, 0> mvc_facade_instance_map;

} // namespace Mvc
