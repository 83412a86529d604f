#pragma once

#include <map>
#include <utility>
#include <vector>

struct lua_State;

namespace kite {

// The one table of Lua functions attached to engine objects: for each object address, the
// (handler type, handler id) pairs in order of addition. Addresses are not retained; the
// engine drops an object's pairs when the object dies. Ids handed in belong to the manager.
class ScriptHandlerMgr
{
public:
    enum class HandlerType : int
    {
        Node = 0,
        MenuClicked = 1,
        CallFunc = 2,
        LayerTouch = 4,
        Keypad = 5,
        Accelerometer = 6,
        Control0 = 7,
        Control1,
        Control2,
        Control3,
        Control4,
        Control5,
        Control6,
        Control7,
        Control8,
        WebSocketOpen = 16,
        WebSocketMessage,
        WebSocketClose,
        WebSocketError,
        GLNodeDraw = 20,
        TableView0 = 21,
        TableView1,
        TableView2,
        TableView3,
        TableView4,
        TableView5,
        TableView6,
        TableView7,
        TableView8,
        XmlHttpRequestReadyState = 30,
        AssetsManager0 = 31,
        AssetsManager1,
        AssetsManager2,
        ArmatureEvent = 35,
        AccelerationListener = 36,
        CustomListener = 37,
        KeyboardPressed = 38,
        KeyboardReleased = 39,
        TouchBegan = 40,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        TouchesBegan = 44,
        TouchesMoved,
        TouchesEnded,
        TouchesCancelled,
        Mouse0 = 48,
        Mouse1,
        Mouse2,
        Mouse3,
        FocusListener = 57,
        VideoPlayerEvent = 58,
        CustomBase = 10000
    };

    static ScriptHandlerMgr* getInstance();

    virtual ~ScriptHandlerMgr() = default;

    // The first handler of the type, or 0.
    int getObjectHandler(void* object, HandlerType type) const;
    // Replaces (and releases) an earlier handler of the type.
    void addObjectHandler(void* object, int handler, HandlerType type);
    // Releases the first handler of the type; the object's entry stays.
    void removeObjectHandler(void* object, HandlerType type);
    // Releases every handler of the object, in order, and drops its entry.
    void removeObjectAllHandlers(void* object);
    // A new per-object type: 10000 for an object without pairs, else the last pair's type + 1.
    HandlerType addCustomHandler(void* object, int handler);

private:
    ScriptHandlerMgr() = default;

    using Pairs = std::vector<std::pair<HandlerType, int>>;
    std::map<void*, Pairs> _mapObjectHandlers;
};

// What a cloned call-function action does with its original's handler: the copy gets its own id
// for the same Lua function (made by the installed script engine) under the same type, so either
// can be released without the other. The new id, or 0 (nothing registered) when the original
// holds no handler of the type or its function is gone.
int copyObjectHandler(void* original, void* copy, ScriptHandlerMgr::HandlerType type);

} // namespace kite

// Registers the Lua class "ScriptHandlerMgr" in the global table.
int tolua_script_handler_mgr_open(lua_State* L);
