#pragma once

#include <list>
#include <map>
#include <memory>

#include "net/ISocketHandler.h"

namespace SocketBasic {

class SocketHandlerThread;
class UdpSocket;

// The reactor: one poll over the sockets it controls, the dispatch of their readiness, then the
// housekeeping passes (connect callbacks, timeouts, retries, closes, removals). poll, not select:
// descriptor numbers have no ceiling.
class SocketHandler : public ISocketHandler
{
public:
    explicit SocketHandler(StdLog* log = nullptr);
    // A child reactor of the threaded mode: holds the mutex except while it waits.
    SocketHandler(IMutex& mutex, ISocketHandler& parent, StdLog* log = nullptr);
    ~SocketHandler() override;

    ISocketHandler* Create(StdLog* log = nullptr) override;
    ISocketHandler* Create(IMutex& mutex, ISocketHandler& parent, StdLog* log = nullptr) override;
    bool ParentHandlerIsValid() override { return _parentValid; }
    ISocketHandler& ParentHandler() override;
    ISocketHandler& GetRandomHandler() override;
    ISocketHandler& GetEffectiveHandler() override;
    void SetNumberOfThreads(size_t n) override;
    bool IsThreaded() override { return !_threads.empty(); }
    void EnableRelease() override;
    void Release() override;
    IMutex& GetMutex() const override { return _mutex; }
    void RegStdLog(StdLog* log) override { _log = log; }
    void LogError(Socket* socket, const std::string& userText, int err, const std::string& sysErr,
                  loglevel_t level = LOG_LEVEL_WARNING) override;
    void Add(Socket* socket) override;
    void Remove(Socket* socket) override;
    void ISocketHandler_Add(Socket* socket, bool read, bool write) override;
    void ISocketHandler_Mod(Socket* socket, bool read, bool write) override;
    void ISocketHandler_Del(Socket* socket) override;
    int Select(long sec, long usec) override;
    int Select() override;
    int Select(struct timeval* timeout) override;
    bool Valid(Socket* socket) override;
    bool Valid(unsigned long uid) override;
    size_t GetCount() override;
    size_t MaxCount() override { return 1024; }
    bool OkToAccept(Socket*) override { return true; }
    const socket_m& AllSockets() override { return _sockets; }
    size_t MaxTcpLineSize() override { return 8192; }
    void SetCallOnConnect(bool on = true) override { _checkCallOnConnect = on; }
    void SetDetach(bool on = true) override { _checkDetach = on; }
    void SetTimeout(bool on = true) override { _checkTimeout = on; }
    void SetRetry(bool on = true) override { _checkRetry = on; }
    void SetClose(bool on = true) override { _checkClose = on; }

    // Queues as seen by tests and tools.
    size_t AddQueueSize() const { return _add.size(); }
    size_t DeleteQueueSize() const { return _delete.size(); }

private:
    struct Interest
    {
        bool read = false;
        bool write = false;
    };

    void TakeQueuedSockets();
    int PollAndDispatch(struct timeval* timeout);
    void DropBadDescriptors();
    void DeleteStep(Socket* socket);
    void ConnectPass();
    void TimeoutPass(time_t now);
    void RetryPass();
    void ClosePass();
    void ErasePass();
    void ClearInterest(Socket* socket);
    // The mapped sockets as they are now: passes walk this, as callbacks may change the map.
    std::list<Socket*> Snapshot() const;

    socket_m _sockets;
    std::map<int, Interest> _interest;
    std::list<Socket*> _add;
    std::list<Socket*> _delete;
    std::list<unsigned long> _erase;
    // Owned sockets replaced under their descriptor, deleted by the erase pass.
    std::list<Socket*> _replaced;
    StdLog* _log;
    IMutex& _mutex;
    std::unique_ptr<IMutex> _ownMutex;
    bool _useMutex = false;
    ISocketHandler* _parent = nullptr;
    bool _parentValid = false;
    std::list<SocketHandlerThread*> _threads;
    UdpSocket* _release = nullptr;
    time_t _lastTimeoutCheck = 0;
    bool _checkCallOnConnect = false;
    bool _checkDetach = false;
    bool _checkTimeout = false;
    bool _checkRetry = false;
    bool _checkClose = false;
    Socket* _deleting = nullptr;
};

} // namespace SocketBasic
