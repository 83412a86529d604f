#include "mvc/InstanceMaps.h"

#include "mvc/interfaces/IController.h"
#include "mvc/interfaces/IFacade.h"
#include "mvc/interfaces/IModel.h"
#include "mvc/interfaces/IObserver.h"
#include "mvc/interfaces/IView.h"

namespace Mvc {

// One translation unit fixes the order: construction top to bottom, destruction bottom to top.
InstanceMap<Interfaces::IObserver, 4> mvc_observer_instance_map;
InstanceMap<Interfaces::IController, 3> mvc_controller_instance_map;
InstanceMap<Interfaces::IModel, 2> mvc_model_instance_map;
InstanceMap<Interfaces::IView, 1> mvc_view_instance_map;
InstanceMap<Interfaces::IFacade, 0> mvc_facade_instance_map;

} // namespace Mvc
