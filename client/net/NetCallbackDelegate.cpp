/*
 * Delivers one opcode's messages to its receivers and keeps the timer that reports late replies.
 * startLoading counts a send and arms the timer; excute first calls stopLoading, which counts the
 * reply and disarms once none is pending, then runs the receivers. Outside code called on the way
 * may destroy the record, so a mark on the stack is checked before members are touched again.
 */
#include "net/NetCallbackDelegate.h"

#include "base/Scheduler.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "net/NetEventHandler.h"
#include "net/TransMsg.h"
#include "runtime/Director.h"

// One running excute. A receiver may destroy the record (a one-shot reply unregisters its opcode);
// the destructor marks the innermost delivery, which passes the mark outwards as it ends.
struct NetCallbackDelegate::Delivery
{
    explicit Delivery(const NetCallbackDelegate& delivering) : record(delivering), outer(delivering._delivery)
    {
        record._delivery = this;
    }
    // Once gone is set, the record is freed memory and only the stack may be used. With delivery B
    // nested in A, the record's destructor marks B, and B marks A as it unwinds.
    ~Delivery()
    {
        if (!gone)
            record._delivery = outer;
        else if (outer)
            outer->gone = true;
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

    const NetCallbackDelegate& record;
    Delivery* outer;
    bool gone = false;
};

NetCallbackDelegate::NetCallbackDelegate(unsigned short opcode)
    : _scheduler(kite::Director::getInstance() ? kite::Director::getInstance()->getScheduler() : nullptr),
      _opcode(opcode)
{
}

NetCallbackDelegate::~NetCallbackDelegate()
{
    if (_delivery)
        _delivery->gone = true;
    // From 0 the decrement in stopLoading gives -1, which is not above 0, so the timer is
    // cancelled however many replies are outstanding.
    _pending = 0;
    stopLoading();
    unregisterScriptHandler();
}

void NetCallbackDelegate::sendSceneEvent(const char* name, unsigned short opcode)
{
    if (NetEventHandler* handler = NetEventHandler::installed())
        handler->onOpcodeDelaying(name, opcode);
}

void NetCallbackDelegate::excute(const TransMsg& message, unsigned short opcode) const
{
    // Has to exist before stopLoading runs, or a destruction during the end event would go unseen.
    Delivery delivery(*this);
    // The end of a shown delay reaches the scene's script, which may unregister the opcode too.
    stopLoading();
    if (delivery.gone)
        return;
    if (_callback) {
        // A copy runs: unregistering the opcode from inside destroys the stored one.
        const NativeCallback callback = _callback;
        TransMsg copy(message.allData(), message.dataSize());
        callback(copy, opcode);
        if (delivery.gone)
            return;
    }
    if (!_luaFunction.empty() || _luaHandler) {
        kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
        if (!engine)
            return;
        if (!_luaFunction.empty()) {
            TransMsg copy(message.allData(), message.dataSize());
            kite::LuaStack* stack = engine->getLuaStack();
            stack->pushObject(&copy, "TransMsg");
            stack->pushInt(opcode);
            stack->executeGlobalFunction(_luaFunction.c_str(), 2);
            if (delivery.gone)
                return;
        }
        if (_luaHandler) {
            // The handler gets the session's own message, cursor at the start.
            TransMsg& shared = const_cast<TransMsg&>(message);
            shared.reset();
            engine->executeEvent(_luaHandler, "NET_EVENT", &shared, "TransMsg");
        }
    }
}

void NetCallbackDelegate::startLoading()
{
    if (!_scheduler)
        return;
    if (!_armed) {
        _armed = true;
        // The target and key must match those that stopLoading passes to unschedule.
        _scheduler->schedule([this](float) { onTimer(); }, this, 0, 0, kDelay, false, kTimerKey);
    }
    ++_pending;
}

void NetCallbackDelegate::onTimer()
{
    _delayingShown = true;
    sendSceneEvent("NET_OPCODE_DELAYING_BEGIN", _opcode);
}

void NetCallbackDelegate::stopLoading() const
{
    if (!_scheduler || !_armed)
        return;
    // After three sends, two replies leave 1 pending and the timer stays; the third reaches 0 and
    // ends it.
    if (--_pending > 0)
        return;
    _pending = 0;
    _scheduler->unschedule(kTimerKey, const_cast<NetCallbackDelegate*>(this));
    _armed = false;
    if (_delayingShown) {
        _delayingShown = false;
        // Comes last, with the timer state already settled, because the script that gets it may
        // destroy the record.
        sendSceneEvent("NET_OPCODE_DELAYING_END", _opcode);
    }
}

void NetCallbackDelegate::unregisterScriptHandler()
{
    if (!_luaHandler)
        return;
    if (kite::LuaEngine* engine = kite::LuaEngine::peekInstance())
        engine->removeScriptHandler(_luaHandler);
    // Cleared even when no engine is left, so a second call does nothing.
    _luaHandler = 0;
}
