/*
 * Declares, as pure virtual calls, what sockets and their owners ask of a reactor: joining and
 * leaving it, choosing read and write interest, waiting for activity, and logging. Sockets hold it
 * by reference, so they depend on this interface and not on a concrete handler.
 */
#pragma once

#include <map>
#include <string>
#include <sys/time.h>

#include "net/StdLog.h"

namespace SocketBasic {

// Declarations are enough, since both types appear here only as pointers and references.
class IMutex;
class Socket;

// What a socket needs of the reactor that controls it.
class ISocketHandler
{
public:
    using socket_m = std::map<int, Socket*>;

    // Virtual, so a handler can be deleted through this interface.
    virtual ~ISocketHandler() = default;

    virtual ISocketHandler* Create(StdLog* log = nullptr) = 0;
    virtual ISocketHandler* Create(IMutex& mutex, ISocketHandler& parent, StdLog* log = nullptr) = 0;
    virtual bool ParentHandlerIsValid() = 0;
    virtual ISocketHandler& ParentHandler() = 0;
    virtual ISocketHandler& GetRandomHandler() = 0;
    virtual ISocketHandler& GetEffectiveHandler() = 0;
    virtual void SetNumberOfThreads(size_t n) = 0;
    virtual bool IsThreaded() = 0;
    virtual void EnableRelease() = 0;
    virtual void Release() = 0;
    virtual IMutex& GetMutex() const = 0;
    virtual void RegStdLog(StdLog* log) = 0;
    virtual void LogError(Socket* socket, const std::string& userText, int err, const std::string& sysErr,
                          loglevel_t level = LOG_LEVEL_WARNING) = 0;
    // ClientSocket calls this on itself as the last step of its constructor.
    virtual void Add(Socket* socket) = 0;
    virtual void Remove(Socket* socket) = 0;
    virtual void ISocketHandler_Add(Socket* socket, bool read, bool write) = 0;
    virtual void ISocketHandler_Mod(Socket* socket, bool read, bool write) = 0;
    virtual void ISocketHandler_Del(Socket* socket) = 0;
    // GameSession passes (1, 0) to wait up to a second while connecting and (0, 0) to poll without
    // waiting.
    virtual int Select(long sec, long usec) = 0;
    virtual int Select() = 0;
    virtual int Select(struct timeval* timeout) = 0;
    virtual bool Valid(Socket* socket) = 0;
    // Takes no pointer, so it can ask about a socket that may already be deleted.
    virtual bool Valid(unsigned long uid) = 0;
    virtual size_t GetCount() = 0;
    virtual size_t MaxCount() = 0;
    virtual bool OkToAccept(Socket* socket) = 0;
    virtual const socket_m& AllSockets() = 0;
    virtual size_t MaxTcpLineSize() = 0;
    virtual void SetCallOnConnect(bool on = true) = 0;
    virtual void SetDetach(bool on = true) = 0;
    virtual void SetTimeout(bool on = true) = 0;
    virtual void SetRetry(bool on = true) = 0;
    virtual void SetClose(bool on = true) = 0;
};

} // namespace SocketBasic
