/*
 * Holds what the listener kinds share: a type, a listener ID, a generic callback and the
 * registration state. Derived classes call the protected init from their own init and supply
 * checkAvailable and clone. The setters only store values; nothing in this class acts on them.
 */
#pragma once

#include <functional>
#include <string>

#include "base/Ref.h"

namespace kite {

class Event;
class Node;

// Base of all listeners. The dispatcher reads and writes the registration fields directly.
class EventListener : public Ref
{
public:
    enum class Type
    {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8
    };
    typedef std::string ListenerID;

    // Pure, yet it has a body in the source file, so overrides can call the base check.
    virtual bool checkAvailable() = 0;
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    // Registered during a dispatch, and listed only when that dispatch ends.
    void setPendingAdd(bool pending) { _isPendingAdd = pending; }
    bool isPendingAdd() const { return _isPendingAdd; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    int getFixedPriority() const { return _fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }

    // May stay empty: the touch listeners pass nullptr and judge availability by their own
    // callbacks.
    std::function<void(Event*)> _onEvent;

protected:
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    bool _isPendingAdd = false;
    int _fixedPriority = 0;
    // A plain pointer, stored without a retain, so the listener does not keep its node alive.
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
};

} // namespace kite
