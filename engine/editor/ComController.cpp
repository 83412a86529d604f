/*
 * Provides a component whose entry into the scene starts its owner's frame updates. The exit and
 * update hooks are empty, so derived classes can override just those they need.
 */
#include "editor/ComController.h"

#include <new>

#include "2d/Node.h"

extern "C" {
extern const char kite_editor_keep_ComController;
const char kite_editor_keep_ComController = 0;
}

namespace studio {

kite::ObjectFactory::TInfo ComController::Type("ComController", &ComController::createInstance);

ComController::ComController()
{
    _name = "KTComController";
}

ComController* ComController::create()
{
    return kite::ktCreate(new (std::nothrow) ComController(),
                          [](ComController* controller) { return controller->init(); });
}

kite::Ref* ComController::createInstance()
{
    return create();
}

bool ComController::init()
{
    return true;
}

void ComController::onEnter()
{
    // The owner may be null, in which case nothing is scheduled.
    if (_owner)
        _owner->scheduleUpdate();
}

void ComController::onExit() {}

void ComController::update(float) {}

bool ComController::isEnabled() const
{
    return _enabled;
}

// Only stores the flag; the owner's update schedule is not touched.
void ComController::setEnabled(bool enabled)
{
    _enabled = enabled;
}

} // namespace studio
