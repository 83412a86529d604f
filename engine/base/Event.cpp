/*
 * Constructs events with no target and not stopped; a custom event starts without data.
 */
#include "base/Event.h"
#include "base/EventCustom.h"

namespace kite {

Event::Event(Type type) : _type(type), _isStopped(false), _currentTarget(nullptr) {}

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _userData(nullptr), _eventName(eventName)
{
}

} // namespace kite
