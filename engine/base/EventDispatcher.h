#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace kite {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class Node;

// Delivers events to listeners by listener ID. So far only fixed-priority listeners exist;
// scene-graph listeners and touch delivery join with the input layer.
class EventDispatcher : public Ref
{
public:
    EventDispatcher();
    ~EventDispatcher() override;

    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    // Listeners registered for the node (and its subtree when recursive).
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    // The node's drawing order changed. Only listeners ordered by drawing order care, and there
    // are none of those yet.
    void setDirtyForNode(Node* node) { (void)node; }

    void setPriority(EventListener* listener, int fixedPriority);
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

private:
    struct ListenerVector
    {
        std::vector<EventListener*> fixedListeners;
        bool dirty = false;
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void removeEventListenersForListenerID(const std::string& listenerID);
    void sortEventListeners(const std::string& listenerID);
    void updateListeners(const std::string& listenerID);
    // Every listener, registered or pending, whose node is target.
    std::vector<EventListener*> listenersForTarget(Node* target) const;
    void setPausedForTarget(Node* target, bool recursive, bool paused);

    std::unordered_map<std::string, ListenerVector> _listenerMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<std::string> _internalCustomListenerIDs;
    int _inDispatch = 0;
    bool _isEnabled = false;
};

} // namespace kite
