#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kite {
class Scheduler;
}

class TransMsg;

// The receivers of one game opcode (a native callback, a Lua global function, a Lua handler; each
// message goes to all three), and the loading timer that tells the installed NetEventHandler (the
// application passes it on to the current scene's script) when replies to the opcode are late:
// "NET_OPCODE_DELAYING_BEGIN" 0.5 s after the first unanswered send, "NET_OPCODE_DELAYING_END"
// once every send has its reply.
class NetCallbackDelegate
{
public:
    using NativeCallback = std::function<void(TransMsg&, unsigned short)>;

    static constexpr float kDelay = 0.5f;
    static constexpr const char* kTimerKey = "LOADING_TIMER";

    explicit NetCallbackDelegate(unsigned short opcode);
    // Cancels the timer (sending the end event when the delay was shown) and releases the handler.
    ~NetCallbackDelegate();
    NetCallbackDelegate(const NetCallbackDelegate&) = delete;
    NetCallbackDelegate& operator=(const NetCallbackDelegate&) = delete;

    // Counts a reply, then runs the native callback, the Lua function and the Lua handler; each
    // reads its message from the first byte. A receiver may unregister the opcode, destroying the
    // record: the receivers after it are then skipped.
    void excute(const TransMsg& message, unsigned short opcode) const;
    void startLoading();
    void stopLoading() const;
    // Removes the Lua handler from the Lua engine; the handler becomes 0.
    void unregisterScriptHandler();

    void setNativeCallback(const NativeCallback& callback) { _callback = callback; }
    const NativeCallback& getNativeCallback() const { return _callback; }
    void setLuaFunction(const std::string& name) { _luaFunction = name; }
    const std::string& getLuaFunction() const { return _luaFunction; }
    // The record owns the id from now on.
    void setLuaHandler(int handler) { _luaHandler = handler; }
    int getLuaHandler() const { return _luaHandler; }

    unsigned short getOpcode() const { return _opcode; }
    int getPendingCount() const { return _pending; }
    bool isArmed() const { return _armed; }
    bool isDelayingShown() const { return _delayingShown; }

private:
    struct Delivery;

    void onTimer();
    static void sendSceneEvent(const char* name, unsigned short opcode);

    kite::Scheduler* _scheduler;
    mutable int32_t _pending = 0;
    unsigned short _opcode;
    mutable bool _delayingShown = false;
    mutable bool _armed = false;
    std::string _luaFunction;
    NativeCallback _callback;
    int _luaHandler = 0;
    // The innermost delivery running, told when the record is destroyed under it.
    mutable Delivery* _delivery = nullptr;
};
