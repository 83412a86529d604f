/*
 * Delivers events to the listeners registered under the event's ID, in ascending order of
 * priority. Listeners may be added or removed from inside a callback: _inDispatch counts nested
 * dispatches, additions made meanwhile wait in _toAddedListeners, and removing a listed listener
 * just clears its registered flag. When the outermost dispatch ends, updateListeners drops the
 * flagged listeners of that ID and files the waiting ones. The dispatcher holds one reference per
 * added listener until it is taken off its list.
 */
#include "base/EventDispatcher.h"

#include <algorithm>

#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"

namespace kite {

namespace {
std::string listenerIdOf(Event* event)
{
    if (event->getType() == Event::Type::CUSTOM)
        return static_cast<EventCustom*>(event)->getEventName();
    return std::string();
}
} // namespace

EventDispatcher::EventDispatcher()
{
    _toAddedListeners.reserve(50);
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher()
{
    // Emptied first, since removeAllEventListeners spares the IDs in this set and would leave
    // their listeners unreleased.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || !listener->checkAvailable() || fixedPriority == 0)
        return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener)
{
    // Adding to a list while dispatchEvent walks it would let the new listener see the current
    // event, so it waits. The retain below covers both cases.
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    ListenerVector& vec = _listenerMap[listener->getListenerID()];
    if (vec.fixedListeners.capacity() == 0)
        vec.fixedListeners.reserve(100);
    vec.fixedListeners.push_back(listener);
    vec.dirty = true;
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;
    for (auto it = _listenerMap.begin(); it != _listenerMap.end(); ++it) {
        auto& list = it->second.fixedListeners;
        auto found = std::find(list.begin(), list.end(), listener);
        if (found == list.end())
            continue;
        // Holds the listener through the steps below, because the release after erase may drop the
        // last other reference.
        listener->retain();
        listener->setRegistered(false);
        // During a dispatch the entry and its reference stay until updateListeners, so the indices
        // of the running walk keep their meaning.
        if (_inDispatch == 0) {
            list.erase(found);
            listener->release();
        }
        it->second.dirty = true;
        if (list.empty() && _inDispatch == 0)
            _listenerMap.erase(it);
        listener->release();
        return;
    }
    // A pending listener is in no list being walked, so it can go at once even during a dispatch.
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForListenerID(const std::string& listenerID)
{
    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        auto& list = it->second.fixedListeners;
        for (auto li = list.begin(); li != list.end();) {
            EventListener* l = *li;
            l->setRegistered(false);
            if (_inDispatch == 0) {
                li = list.erase(li);
                l->release();
            } else {
                ++li;
            }
        }
        if (_inDispatch == 0)
            _listenerMap.erase(it);
    }
    for (auto pi = _toAddedListeners.begin(); pi != _toAddedListeners.end();) {
        if ((*pi)->getListenerID() == listenerID) {
            (*pi)->setRegistered(false);
            (*pi)->release();
            pi = _toAddedListeners.erase(pi);
        } else {
            ++pi;
        }
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName)
{
    removeEventListenersForListenerID(eventName);
}

void EventDispatcher::removeAllEventListeners()
{
    // The IDs are copied because removing the listeners of an ID can erase its map entry, which
    // would upset a loop over the map.
    std::vector<std::string> ids;
    bool cleanMap = true;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first))
            cleanMap = false;
        else
            ids.push_back(entry.first);
    }
    for (const std::string& id : ids)
        removeEventListenersForListenerID(id);
    if (_inDispatch == 0 && cleanMap)
        _listenerMap.clear();
}

// Returns a copy, so callers can remove listeners while walking it. Map entries are filtered by
// the registered flag because listeners removed during a dispatch linger there; pending ones are
// erased at once and need no such check.
std::vector<EventListener*> EventDispatcher::listenersForTarget(Node* target) const
{
    std::vector<EventListener*> found;
    for (const auto& entry : _listenerMap) {
        for (EventListener* l : entry.second.fixedListeners) {
            if (l->getAssociatedNode() == target && l->isRegistered())
                found.push_back(l);
        }
    }
    for (EventListener* l : _toAddedListeners) {
        if (l->getAssociatedNode() == target)
            found.push_back(l);
    }
    return found;
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    // Fixed-priority listeners are added with a null node, so a null target would match them.
    if (!target)
        return;
    for (EventListener* l : listenersForTarget(target))
        removeEventListener(l);
    if (recursive) {
        for (Node* child : target->getChildren())
            removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused)
{
    if (!target)
        return;
    for (EventListener* l : listenersForTarget(target))
        l->setPaused(paused);
    if (recursive) {
        for (Node* child : target->getChildren())
            setPausedForTarget(child, true, paused);
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, recursive, false);
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener)
        return;
    for (auto& entry : _listenerMap) {
        auto& list = entry.second.fixedListeners;
        if (std::find(list.begin(), list.end(), listener) == list.end())
            continue;
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            // The list is only marked; the next dispatch of this ID puts the listener in its new
            // place.
            entry.second.dirty = true;
        }
        return;
    }
}

void EventDispatcher::sortEventListeners(const std::string& listenerID)
{
    auto it = _listenerMap.find(listenerID);
    if (it == _listenerMap.end() || !it->second.dirty)
        return;
    it->second.dirty = false;
    // Lower numbers run first, and the stable sort keeps the existing order among equals:
    // priorities 5, 1, -1, 1 become -1, 1, 1, 5 with the earlier 1 still ahead.
    std::stable_sort(it->second.fixedListeners.begin(), it->second.fixedListeners.end(),
                     [](EventListener* a, EventListener* b) { return a->getFixedPriority() < b->getFixedPriority(); });
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;
    ++_inDispatch;
    const std::string id = listenerIdOf(event);
    sortEventListeners(id);
    // The iterator and the list stay valid across the callbacks, since nothing is added to or
    // erased from the map or its lists until updateListeners runs at depth 1.
    auto it = _listenerMap.find(id);
    if (it != _listenerMap.end()) {
        // Indexed walk: listeners added meanwhile are pending and removals only clear a flag.
        auto& list = it->second.fixedListeners;
        for (size_t i = 0; i < list.size(); ++i) {
            EventListener* l = list[i];
            // Checked just before each call, so a listener that an earlier one removed, paused or
            // disabled is skipped for this same event.
            if (!l->isEnabled() || l->isPaused() || !l->isRegistered())
                continue;
            event->setCurrentTarget(l->getAssociatedNode());
            l->_onEvent(event);
            if (event->isStopped())
                break;
        }
    }
    updateListeners(id);
    --_inDispatch;
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives on this stack frame, so listeners must not keep its pointer after their
    // callback.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::updateListeners(const std::string& listenerID)
{
    // An outer dispatch may still be walking these lists. If a callback dispatches another event,
    // the count is 2 here and the cleanup waits for the outer call, which arrives with 1 because
    // dispatchEvent decrements afterwards.
    if (_inDispatch > 1)
        return;
    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        auto& list = it->second.fixedListeners;
        for (auto li = list.begin(); li != list.end();) {
            if (!(*li)->isRegistered()) {
                (*li)->release();
                li = list.erase(li);
            } else {
                ++li;
            }
        }
    }
    for (auto mi = _listenerMap.begin(); mi != _listenerMap.end();) {
        if (mi->second.fixedListeners.empty())
            mi = _listenerMap.erase(mi);
        else
            ++mi;
    }
    // Takes the waiting listeners over and leaves the member empty. They already hold the
    // reference taken in addEventListener, so no retain is added.
    std::vector<EventListener*> pending;
    pending.swap(_toAddedListeners);
    for (EventListener* l : pending)
        forceAddEventListener(l);
}

} // namespace kite
