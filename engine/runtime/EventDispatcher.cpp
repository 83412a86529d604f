/*
 * Routes events to registered listeners in priority order, and lets handlers add, remove and
 * dispatch from inside a callback. Listeners are grouped by ID, each group with one list ordered
 * by the scene graph and one by fixed number; changes only mark a group dirty, and a later
 * dispatch sorts it. While a dispatch runs, additions wait in a pending list and removals leave
 * their entry in place; updateListeners() settles both when the outermost dispatch is done. One
 * reference is held on a listener for each registration, until its entry goes.
 */
#include "runtime/EventDispatcher.h"

#include <algorithm>
#include <initializer_list>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "base/EventCustom.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerController.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "platform/EventListenerMouse.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/EventTouch.h"
#include "base/Refusal.h"

namespace kite {

// Maps an event to the key its listeners are filed under in _listenerMap. A custom event uses its
// own name, so listening and dispatching must agree on the exact string. Touch events have no case
// here: dispatchEvent() sends them to dispatchTouchEvent(), which works with two IDs at once.
std::string __getListenerID(Event* event)
{
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListenerController::LISTENER_ID;
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    default:
        return std::string();
    }
}

namespace {
// The listener kind that acts on an event of this type. A custom event may bear the listener ID of
// an engine kind, and a custom listener that of an engine event: each reads only its own event.
EventListener::Type listenerTypeFor(Event::Type type)
{
    switch (type) {
    case Event::Type::KEYBOARD:
        return EventListener::Type::KEYBOARD;
    case Event::Type::ACCELERATION:
        return EventListener::Type::ACCELERATION;
    case Event::Type::MOUSE:
        return EventListener::Type::MOUSE;
    case Event::Type::FOCUS:
        return EventListener::Type::FOCUS;
    case Event::Type::GAME_CONTROLLER:
        return EventListener::Type::GAME_CONTROLLER;
    case Event::Type::CUSTOM:
        return EventListener::Type::CUSTOM;
    default:
        return EventListener::Type::UNKNOWN;
    }
}

// An entry whose listener was registered again during the dispatch is the old registration's.
bool isEligible(EventListener* l, EventListener::Type type)
{
    // The type test is also what makes the static_casts in the touch dispatch valid, as an ID
    // alone does not prove the listener's class.
    return l->getType() == type && l->isEnabled() && !l->isPaused() && l->isRegistered() && !l->isPendingAdd();
}

// Releases and erases every entry a removal during a dispatch left behind: its listener is no
// longer registered, or its new registration waits in the pending list.
void purgeUnregistered(std::vector<EventListener*>* list)
{
    for (auto it = list->begin(); it != list->end();) {
        // The release gives up the reference taken in addEventListener(). A listener registered
        // again has a second reference for its pending entry, so it outlives this one.
        if (!(*it)->isRegistered() || (*it)->isPendingAdd()) {
            (*it)->release();
            it = list->erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace

// Marks the lists a dispatch walks, so that a nested dispatch does not sort them under it, until
// the dispatch ends. The marks come off without reading the lists: a stopping touch callback may
// have freed them on its way out.
class EventDispatcher::WalkMarks
{
public:
    WalkMarks(std::vector<const EventListenerVector*>& walked, std::initializer_list<const EventListenerVector*> lists)
        : _walked(walked), _size(walked.size())
    {
        // Either touch list may be null when just one kind of touch listener exists; null is not
        // recorded.
        for (const EventListenerVector* list : lists) {
            if (list)
                _walked.push_back(list);
        }
    }
    // Nested marks end in the reverse order of their making, so cutting back to the starting size
    // drops just this dispatch's entries. With 1 list marked further out and 2 marked here, the
    // vector goes from 3 back to 1. A list marked by both keeps its outer mark.
    ~WalkMarks() { _walked.resize(_size); }
    WalkMarks(const WalkMarks&) = delete;
    WalkMarks& operator=(const WalkMarks&) = delete;

private:
    std::vector<const EventListenerVector*>& _walked;
    size_t _size;
};

// Frees the two vectors, not the references on listeners still in them; those have to be released
// beforehand.
EventDispatcher::EventListenerVector::~EventListenerVector()
{
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

size_t EventDispatcher::EventListenerVector::size() const
{
    size_t n = 0;
    if (_sceneGraphListeners)
        n += _sceneGraphListeners->size();
    if (_fixedListeners)
        n += _fixedListeners->size();
    return n;
}

bool EventDispatcher::EventListenerVector::empty() const
{
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) && (!_fixedListeners || _fixedListeners->empty());
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    // A scene-graph listener has its node; a fixed one set to priority 0 stays in the fixed list.
    std::vector<EventListener*>*& list = listener->getAssociatedNode() ? _sceneGraphListeners : _fixedListeners;
    // Lists are made on first use. Null counts as empty in size(), empty() and the dispatch walks.
    if (!list) {
        list = new std::vector<EventListener*>();
        list->reserve(100);
    }
    list->push_back(listener);
}

// Releases no listener: updateListeners() calls this just after purgeUnregistered() has released
// the entries and left the list empty.
void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    delete _fixedListeners;
    _fixedListeners = nullptr;
}

EventDispatcher::EventDispatcher()
{
    _toAddedListeners.reserve(50);
    _walkedLists.reserve(4);
    // removeAllEventListeners() passes over these IDs, so the listeners under them survive a
    // general clear-out.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher()
{
    // With no ID left as internal, the call below passes over no group. Pending registrations hold
    // a reference each, given up after it.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    for (EventListener* l : _toAddedListeners)
        l->release();
    for (auto& entry : _listenerMap)
        delete entry.second;
    for (auto& entry : _nodeListenersMap)
        delete entry.second;
}

// Looks up without creating: _listenerMap[id] would leave a null group behind, which the loops
// over the map would dereference.
EventDispatcher::EventListenerVector* EventDispatcher::findListeners(const std::string& listenerID)
{
    auto it = _listenerMap.find(listenerID);
    return it == _listenerMap.end() ? nullptr : it->second;
}

namespace {
// A listener keeps one node and one place in the lists: a second registration would list it twice
// and leave the first node's entry behind when it goes.
bool refuseRegistered(const char* call, EventListener* listener)
{
    if (!listener->isRegistered())
        return false;
    refuseCall(call, "the listener is already registered; clone() it to register it again");
    return true;
}
} // namespace

// Registers a listener whose turn follows its node's place in the running scene. The node must be
// set before addEventListener(), since the choice of list depends on it. The paused flag is left
// as it is; it clears when the node is already running or is resumed later.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node || !listener->checkAvailable())
        return;
    if (refuseRegistered("EventDispatcher::addEventListenerWithSceneGraphPriority", listener))
        return;
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

bool EventDispatcher::acceptsFixedPriority(int fixedPriority, const char* call)
{
    if (fixedPriority != 0)
        return true;
    refuseCall(call, "priority 0 belongs to scene-graph listeners; give a fixed priority other than 0");
    return false;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || !listener->checkAvailable())
        return;
    if (!acceptsFixedPriority(fixedPriority, "EventDispatcher::addEventListenerWithFixedPriority"))
        return;
    if (refuseRegistered("EventDispatcher::addEventListenerWithFixedPriority", listener))
        return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // With no node to resume it, this listener would stay silent if a paused flag from an earlier
    // registration were left set.
    listener->setPaused(false);
    addEventListener(listener);
}

// Priority 1 puts the callback after the scene-graph listeners of the same event. The returned
// listener is the handle for removeEventListener(). It comes back unregistered when
// checkAvailable() fails, and null when create() gives none.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener && listener->checkAvailable()) {
        listener->setAssociatedNode(nullptr);
        listener->setFixedPriority(1);
        listener->setRegistered(true);
        listener->setPaused(false);
        addEventListener(listener);
    }
    return listener;
}

// Files the listener at once when no dispatch is running; otherwise it waits in the pending list,
// so that a vector being walked does not grow or move. The single retain covers either place:
// updateListeners() moves a pending listener over without retaining it again.
void EventDispatcher::addEventListener(EventListener* listener)
{
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        listener->setPendingAdd(true);
        _toAddedListeners.push_back(listener);
    }
    listener->retain();
}

// Lists the listener under its ID and marks the group for sorting, as push_back() puts it at the
// end whatever its priority. A scene-graph listener is also filed under its node, the route by
// which pausing, resuming and removing by node find it. It must not run while the group is being
// walked.
void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const std::string& id = listener->getListenerID();
    EventListenerVector*& listeners = _listenerMap[id];
    if (!listeners)
        listeners = new EventListenerVector();
    listeners->push_back(listener);
    if (!listener->getAssociatedNode()) {
        setDirty(id, DirtyFlag::FIXED_PRIORITY);
        return;
    }
    setDirty(id, DirtyFlag::SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    associateNodeAndEventListener(node, listener);
    // A node that is already running may get no further resume call, so the listener is unpaused
    // here.
    if (node->isRunning())
        resumeEventListenersForTarget(node, false);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    std::vector<EventListener*>*& list = _nodeListenersMap[node];
    if (!list)
        list = new std::vector<EventListener*>();
    list->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto it = _nodeListenersMap.find(node);
    if (it == _nodeListenersMap.end())
        return;
    std::vector<EventListener*>* list = it->second;
    auto found = std::find(list->begin(), list->end(), listener);
    if (found != list->end())
        list->erase(found);
    // An entry in _nodeListenersMap has to mean that the node has a listener: setDirtyForNode()
    // and visitTarget() only test for the key.
    if (list->empty()) {
        delete list;
        _nodeListenersMap.erase(it);
    }
}

// Collects the reasons to sort as bits, so a fixed and a scene-graph change between two dispatches
// are both remembered until sortEventListeners() acts on them.
void EventDispatcher::setDirty(const std::string& listenerID, DirtyFlag flag)
{
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end())
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    else
        it->second = static_cast<DirtyFlag>(static_cast<int>(it->second) | static_cast<int>(flag));
}

// Takes out one listener, pending or listed. Outside a dispatch the entry goes at once. Inside one
// it stays in its vector, unregistered, so the indexes of running walks still hold; isEligible()
// skips it and updateListeners() erases it later. The search goes through the groups and stops at
// the first hit; a listener found nowhere is left unchanged.
void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;
    // Registered during this dispatch: that registration is the pending one, even when an entry of
    // an earlier one is still listed.
    if (listener->isPendingAdd()) {
        auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
        if (pending != _toAddedListeners.end())
            _toAddedListeners.erase(pending);
        listener->setPendingAdd(false);
        listener->setRegistered(false);
        // This is the pending registration's reference. An entry left behind by an earlier
        // registration still has its own.
        listener->release();
        return;
    }
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        EventListenerVector* listeners = it->second;
        bool found = false;
        auto removeFrom = [&](std::vector<EventListener*>* list) {
            if (!list)
                return false;
            auto pos = std::find(list->begin(), list->end(), listener);
            if (pos == list->end())
                return false;
            // Keeps the listener alive through the release below, since the list's reference may
            // be the last one. The matching release comes at the end, where found is tested.
            listener->retain();
            listener->setRegistered(false);
            if (listener->getAssociatedNode()) {
                // Dissociating looks the listener up by its node, so it has to come before the
                // node is cleared.
                dissociateNodeAndEventListener(listener->getAssociatedNode(), listener);
                listener->setAssociatedNode(nullptr);
            }
            if (_inDispatch == 0) {
                list->erase(pos);
                listener->release();
            } else {
                _hasEntriesLeftBehind = true;
            }
            return true;
        };
        if (removeFrom(listeners->getSceneGraphPriorityListeners())) {
            found = true;
            setDirty(it->first, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else if (removeFrom(listeners->getFixedPriorityListeners())) {
            found = true;
            // The stored count of negative priorities goes stale when one leaves the list: -2, -1,
            // 1 with index 2 becomes -2, 1, where 1 would run ahead of the scene-graph listeners
            // until the list is sorted again.
            setDirty(it->first, DirtyFlag::FIXED_PRIORITY);
        }
        // During a dispatch the entry left behind keeps its group from counting as empty, so a
        // group being walked is not deleted here.
        if (listeners->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            delete listeners;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
        if (found) {
            listener->release();
            return;
        }
    }
}

// Ends the registrations under one ID, listed and pending alike. Within a dispatch the listed
// entries are just unregistered and the group stays until updateListeners(), because a walk may
// hold a pointer to it.
void EventDispatcher::removeEventListenersForListenerID(const std::string& listenerID)
{
    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        EventListenerVector* listeners = it->second;
        auto removeAll = [this](std::vector<EventListener*>* list) {
            if (!list)
                return;
            for (auto li = list->begin(); li != list->end();) {
                EventListener* l = *li;
                l->setRegistered(false);
                if (l->getAssociatedNode()) {
                    dissociateNodeAndEventListener(l->getAssociatedNode(), l);
                    l->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    li = list->erase(li);
                    l->release();
                } else {
                    _hasEntriesLeftBehind = true;
                    ++li;
                }
            }
        };
        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());
        // Entries left behind need no order, as they are skipped and then purged. A listener filed
        // later sets the flag anew.
        _priorityDirtyFlagMap.erase(listenerID);
        if (_inDispatch == 0) {
            delete listeners;
            _listenerMap.erase(it);
        }
    }
    // Pending registrations are not in the group yet, so they are matched by ID, even when the map
    // has no group for that ID.
    for (auto pi = _toAddedListeners.begin(); pi != _toAddedListeners.end();) {
        if ((*pi)->getListenerID() == listenerID) {
            (*pi)->setPendingAdd(false);
            (*pi)->setRegistered(false);
            (*pi)->release();
            pi = _toAddedListeners.erase(pi);
        } else {
            ++pi;
        }
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    // Custom listeners have no ID in common, as each goes by its event's name;
    // removeCustomEventListeners() takes them out by that name.
    default:
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName)
{
    removeEventListenersForListenerID(eventName);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;
    // These containers hold bare node pointers. An entry that outlived its node could match
    // another node made later at the same address.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        // A copy is needed because removeEventListener() takes each listener out of the node's own
        // vector, and deletes that vector with the last one.
        std::vector<EventListener*> copy = *it->second;
        for (EventListener* l : copy)
            removeEventListener(l);
    }
    // A listener registered during this dispatch is not in _nodeListenersMap until
    // forceAddEventListener() runs, so the pending list is searched by node as well.
    for (auto pi = _toAddedListeners.begin(); pi != _toAddedListeners.end();) {
        EventListener* l = *pi;
        if (l->getAssociatedNode() == target) {
            l->setAssociatedNode(nullptr);
            l->setPendingAdd(false);
            l->setRegistered(false);
            l->release();
            pi = _toAddedListeners.erase(pi);
        } else {
            ++pi;
        }
    }
    if (recursive) {
        for (Node* child : target->getChildren())
            removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeAllEventListeners()
{
    std::vector<std::string> ids;
    bool cleanMap = true;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first))
            cleanMap = false;
        else
            ids.push_back(entry.first);
    }
    // The IDs are collected first because a removal outside a dispatch erases its group from
    // _listenerMap, which would invalidate a loop standing on that entry.
    for (const std::string& id : ids)
        removeEventListenersForListenerID(id);
    // Outside a dispatch the groups were already deleted one by one. Inside one the map must stay,
    // as running walks point at its groups and updateListeners() still has their entries to
    // release.
    if (_inDispatch == 0 && cleanMap)
        _listenerMap.clear();
}

// Works through a flag that isEligible() tests as each entry comes up, so a pause made by a
// handler already holds for listeners the running walk has not reached.
void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* l : *it->second)
            l->setPaused(true);
    }
    for (EventListener* l : _toAddedListeners) {
        if (l->getAssociatedNode() == target)
            l->setPaused(true);
    }
    if (recursive) {
        for (Node* child : target->getChildren())
            pauseEventListenersForTarget(child, true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* l : *it->second)
            l->setPaused(false);
    }
    for (EventListener* l : _toAddedListeners) {
        if (l->getAssociatedNode() == target)
            l->setPaused(false);
    }
    // Marks the node and its whole subtree for reordering, even when recursive is false, since
    // their place in the scene may have changed in the meantime.
    setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren())
            resumeEventListenersForTarget(child, true);
    }
}

// Changes the number and leaves the sorting to a later dispatch of that ID. Unlike registration,
// it accepts 0: such an entry counts as not negative, so it runs after the scene-graph listeners.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    // Only a live registration with a fixed priority takes one: an entry a removal left behind is
    // on its way out, and a scene-graph listener is ordered by its node.
    if (!listener || !listener->isRegistered() || listener->getAssociatedNode())
        return;
    // Registered during this dispatch: the pending registration is listed with this priority.
    if (listener->isPendingAdd()) {
        listener->setFixedPriority(fixedPriority);
        return;
    }
    for (auto& entry : _listenerMap) {
        std::vector<EventListener*>* list = entry.second->getFixedPriorityListeners();
        if (!list || std::find(list->begin(), list->end(), listener) == list->end())
            continue;
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            setDirty(entry.first, DirtyFlag::FIXED_PRIORITY);
        }
        return;
    }
}

// Records nodes rather than listener IDs, which keeps repeated changes cheap;
// updateDirtyFlagForSceneGraph() turns them into IDs when an event is dispatched. The whole
// subtree is covered because moving a node moves its descendants in the order too.
void EventDispatcher::setDirtyForNode(Node* node)
{
    if (!node)
        return;
    if (_nodeListenersMap.count(node))
        _dirtyNodes.insert(node);
    for (Node* child : node->getChildren())
        setDirtyForNode(child);
}

void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    for (Node* node : _dirtyNodes) {
        // The node may have lost its last listener since it was marked.
        auto it = _nodeListenersMap.find(node);
        if (it == _nodeListenersMap.end())
            continue;
        for (EventListener* l : *it->second)
            setDirty(l->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

// Sorts a group if its flags ask for it. A dispatch must call this before it marks the group as
// walked, because its own mark would hold the sort back as well.
void EventDispatcher::sortEventListeners(const std::string& listenerID)
{
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end() || it->second == DirtyFlag::NONE)
        return;
    // A dispatch further out walks this list by index: the new order waits, flag and all, for the
    // next dispatch that starts once that walk is over.
    if (isBeingWalked(findListeners(listenerID)))
        return;
    const int flag = static_cast<int>(it->second);
    // Cleared before sorting, so that the branch without a running scene can set the scene-graph
    // bit again.
    it->second = DirtyFlag::NONE;
    if (flag & static_cast<int>(DirtyFlag::FIXED_PRIORITY))
        sortEventListenersOfFixedPriority(listenerID);
    if (flag & static_cast<int>(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        Scene* scene = Director::getInstance()->getRunningScene();
        if (scene)
            sortEventListenersOfSceneGraphPriority(listenerID, scene);
        else
            it->second = DirtyFlag::SCENE_GRAPH_PRIORITY; // wait for a scene to order by
    }
}

bool EventDispatcher::isBeingWalked(const EventListenerVector* listeners) const
{
    return listeners && std::find(_walkedLists.begin(), _walkedLists.end(), listeners) != _walkedLists.end();
}

// Sorts ascending and stores how many priorities lie below 0, the point where
// dispatchEventToListeners() turns to the scene graph. Priorities 5, -2, 1 become -2, 1, 5 with
// index 1, which gives the order -2, scene graph, 1, 5. Equal priorities have no promised order,
// as std::sort is not stable.
void EventDispatcher::sortEventListenersOfFixedPriority(const std::string& listenerID)
{
    EventListenerVector* listeners = findListeners(listenerID);
    if (!listeners || !listeners->getFixedPriorityListeners())
        return;
    std::vector<EventListener*>& list = *listeners->getFixedPriorityListeners();
    std::sort(list.begin(), list.end(),
              [](EventListener* a, EventListener* b) { return a->getFixedPriority() < b->getFixedPriority(); });
    ssize_t negatives = 0;
    while (negatives < static_cast<ssize_t>(list.size()) && list[negatives]->getFixedPriority() < 0)
        ++negatives;
    listeners->setGt0Index(negatives);
}

// Numbers the nodes that have listeners by walking the tree from rootNode, then sorts from the
// highest number down, so the node visited last is asked first. A listener whose node lies outside
// the tree ranks 0 and goes last, as the numbers given out start at 1.
void EventDispatcher::sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode)
{
    EventListenerVector* listeners = findListeners(listenerID);
    if (!listeners || !listeners->getSceneGraphPriorityListeners())
        return;
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);
    auto rank = [this](EventListener* l) {
        auto it = _nodePriorityMap.find(l->getAssociatedNode());
        return it == _nodePriorityMap.end() ? 0 : it->second;
    };
    std::vector<EventListener*>& list = *listeners->getSceneGraphPriorityListeners();
    std::sort(list.begin(), list.end(), [&](EventListener* a, EventListener* b) { return rank(a) > rank(b); });
}

// Visits children with a negative local Z, then the node, then the other children, and groups the
// nodes with listeners by global Z. Take a root with children at local Z -1 and 1, all with
// listeners and the same global Z: they rank 2, 1 and 3, so the child at 1 hears an event first.
// Stopping at the first child that is not negative relies on the children being sorted by local Z.
void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    const auto& children = node->getChildren();
    const ssize_t count = children.size();
    ssize_t i = 0;
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitTarget(child, false);
    }
    if (_nodeListenersMap.count(node))
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (child)
            visitTarget(child, false);
    }
    // The numbering needs the nodes of the whole tree, so it waits for the root call. A higher
    // global Z gets higher numbers, whatever the depth in the tree.
    if (!isRootNode)
        return;
    std::vector<float> keys;
    keys.reserve(_globalZOrderNodeMap.size());
    for (const auto& entry : _globalZOrderNodeMap)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (float key : keys) {
        for (Node* n : _globalZOrderNodeMap[key])
            _nodePriorityMap[n] = ++_nodePriorityIndex;
    }
    // Otherwise the next walk would add to these lists and number this walk's nodes again.
    _globalZOrderNodeMap.clear();
}

// Offers the event in three stages: fixed priorities below 0, the scene graph, then the remaining
// fixed ones. onEvent returns true to end the walk. The lists must not be read after that, because
// a stopped touch event runs updateListeners() inside the callback and may free them.
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, EventListener::Type type,
                                               const std::function<bool(EventListener*)>& onEvent)
{
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
    // Indexed walks: additions wait in the pending list, removals only clear a flag, and a nested
    // dispatch leaves the order alone (the dispatch marked these lists as walked).
    ssize_t i = 0;
    if (fixed && !fixed->empty() && listeners->getGt0Index() >= 1) {
        for (; i < listeners->getGt0Index(); ++i) {
            EventListener* l = (*fixed)[i];
            if (isEligible(l, type) && onEvent(l))
                return;
        }
    }
    if (sceneGraph) {
        for (size_t j = 0; j < sceneGraph->size(); ++j) {
            EventListener* l = (*sceneGraph)[j];
            if (isEligible(l, type) && onEvent(l))
                return;
        }
    }
    if (fixed) {
        // i carries on from where the first stage ended, or from 0 if that stage did not run, so
        // no entry is offered twice.
        const ssize_t size = fixed->size();
        for (; i < size; ++i) {
            EventListener* l = (*fixed)[i];
            if (isEligible(l, type) && onEvent(l))
                return;
        }
    }
}

// Handlers may dispatch again from their callbacks, so _inDispatch counts depth instead of being a
// plain flag. It goes down only after updateListeners(), which recognises the outermost dispatch
// by a depth of 1.
void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;
    updateDirtyFlagForSceneGraph();
    ++_inDispatch;
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
    } else {
        const std::string id = __getListenerID(event);
        sortEventListeners(id);
        EventListenerVector* listeners = findListeners(id);
        if (listeners) {
            const WalkMarks marks(_walkedLists, {listeners});
            dispatchEventToListeners(listeners, listenerTypeFor(event->getType()), [event](EventListener* l) {
                // Null for a fixed-priority listener, which has no node.
                event->setCurrentTarget(l->getAssociatedNode());
                l->_onEvent(event);
                return event->isStopped();
            });
        }
        updateListeners();
    }
    --_inDispatch;
}

// The event lives on the stack for this call only, so a listener must not keep the pointer it
// gets.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Serves the one-by-one listeners touch by touch, then hands the touches they did not swallow to
// the all-at-once listeners as one set. Stopping the event ends both phases, including touches not
// yet served.
void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    EventListenerVector* oneByOne = findListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnce = findListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (!oneByOne && !allAtOnce)
        return;
    // Both for the whole dispatch: the all-at-once listeners keep the order it started with too.
    const WalkMarks marks(_walkedLists, {oneByOne, allAtOnce});

    // Only with both kinds of listener does swallowing have to change the set. With one-by-one
    // listeners alone, ending the walk for that touch is enough.
    const bool needsMutableSet = oneByOne && allAtOnce;
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;
    // The current touch's index in mutableTouches; it moves on only when the touch stays in. If B
    // of A, B, C is swallowed, it goes to 1 after A, B is erased at 1, and C now sits at 1, so the
    // all-at-once listeners get A and C.
    size_t cursor = 0;

    if (oneByOne) {
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;
            auto claimTouch = [&](EventListener* l) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                if (!listener->isRegistered())
                    return false;
                event->setCurrentTarget(listener->getAssociatedNode());
                bool isClaimed = false;
                auto& claimed = listener->_claimedTouches;
                const EventTouch::EventCode code = event->getEventCode();
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // onTouchBegan may have removed the listener. A claim stored after that
                        // would stay in the listener and could match if it were registered again.
                        if (isClaimed && listener->isRegistered())
                            claimed.push_back(touch);
                    }
                } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                    // Moves, ends and cancels reach only a listener that claimed this touch when
                    // it began.
                    isClaimed = true;
                    if (code == EventTouch::EventCode::MOVED) {
                        if (listener->onTouchMoved)
                            listener->onTouchMoved(touch, event);
                    } else {
                        auto& callback =
                            code == EventTouch::EventCode::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
                        if (callback)
                            callback(touch, event);
                        // The callback may have removed the listener or changed its claims, so the
                        // touch is looked up afresh instead of through an iterator from before the
                        // call.
                        if (listener->isRegistered()) {
                            auto pos = std::find(claimed.begin(), claimed.end(), touch);
                            if (pos != claimed.end())
                                claimed.erase(pos);
                        }
                    }
                }
                if (event->isStopped()) {
                    // This may free the vector being walked and the listener itself, so the lambda
                    // returns at once without touching either.
                    updateListeners();
                    return true;
                }
                // Swallowing holds for the touch's whole life, as isClaimed is also set for moves,
                // ends and cancels. A listener that was removed during its callback swallows
                // nothing.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (needsMutableSet && cursor < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + cursor);
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };
            dispatchEventToListeners(oneByOne, EventListener::Type::TOUCH_ONE_BY_ONE, claimTouch);
            if (event->isStopped())
                return;
            if (!isSwallowed)
                ++cursor;
        }
    }

    // When all touches were swallowed, the all-at-once listeners are not called, rather than being
    // given an empty set.
    if (allAtOnce && !mutableTouches.empty()) {
        auto deliverTouches = [&](EventListener* l) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered())
                return false;
            event->setCurrentTarget(listener->getAssociatedNode());
            std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            }
            if (callback && *callback)
                (*callback)(mutableTouches, event);
            if (event->isStopped()) {
                // As in claimTouch, the lists may be gone after this, so the walk has to end here.
                updateListeners();
                return true;
            }
            return false;
        };
        dispatchEventToListeners(allAtOnce, EventListener::Type::TOUCH_ALL_AT_ONCE, deliverTouches);
        if (event->isStopped())
            return;
    }
    updateListeners();
}

// Purges the entries left behind, drops empty groups and then files the pending registrations,
// once no outer walk can be upset by it. The purge has to come first: it knows the old entry of a
// listener removed and added again by isPendingAdd(), and with that flag already cleared the old
// entry would stay and the listener be listed twice.
void EventDispatcher::updateListeners()
{
    // The outermost dispatch still counts as 1 at this point; a higher depth means that a walk
    // further out depends on the lists.
    if (_inDispatch > 1)
        return;
    auto purge = [](EventListenerVector* listeners) {
        if (auto* sceneGraph = listeners->getSceneGraphPriorityListeners()) {
            purgeUnregistered(sceneGraph);
            if (sceneGraph->empty())
                listeners->clearSceneGraphListeners();
        }
        if (auto* fixed = listeners->getFixedPriorityListeners()) {
            purgeUnregistered(fixed);
            if (fixed->empty())
                listeners->clearFixedListeners();
        }
    };
    // A handler may take out listeners of any ID, not only the dispatched one's.
    if (_hasEntriesLeftBehind) {
        _hasEntriesLeftBehind = false;
        for (auto& entry : _listenerMap)
            purge(entry.second);
    }
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty()) {
            // The flag goes with the group; a pending listener with this ID makes a new group
            // below and sets the flag again.
            _priorityDirtyFlagMap.erase(it->first);
            delete it->second;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<EventListener*> pending;
    // Gives the loop a vector of its own, as forceAddEventListener() can reach code that goes
    // through _toAddedListeners. The swap also takes the reserved room away, hence the reserve at
    // the end.
    pending.swap(_toAddedListeners);
    for (EventListener* l : pending) {
        l->setPendingAdd(false);
        forceAddEventListener(l);
    }
    _toAddedListeners.reserve(50);
}

} // namespace kite
