/*
 * Drives sockets from an event loop. Add only queues a socket; the next Select maps it by
 * descriptor, polls, calls the sockets' event methods, then runs the housekeeping passes whose
 * check flags are set. Closing and retrying do not unmap a socket on the spot: they note its uid
 * in _erase, and ErasePass unmaps it at the end and deletes it if the reactor owns it. In threaded
 * mode the parent spreads load over child reactors, each guarded by its own mutex.
 */
#include "net/SocketHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "net/Ipv4Address.h"
#include "net/Mutex.h"
#include "net/Socket.h"
#include "net/SocketException.h"
#include "net/SocketHandlerThread.h"
#include "net/SocketUtility.h"
#include "net/StreamSocket.h"
#include "net/TcpSocket.h"
#include "net/UdpSocket.h"

namespace SocketBasic {

namespace {

// A reactor without threads never locks: its mutex is this.
class NoMutex : public IMutex
{
public:
    void Lock() const override {}
    void Unlock() const override {}
};

} // namespace

SocketHandler::SocketHandler(StdLog* log) : _log(log), _mutex(*new NoMutex())
{
    // The reference is bound to the new mutex first, then _ownMutex takes ownership so that it is
    // freed with the reactor. _useMutex stays false, so the poll and the destructor skip locking.
    _ownMutex.reset(&_mutex);
}

SocketHandler::SocketHandler(IMutex& mutex, ISocketHandler& parent, StdLog* log)
    : _log(log), _mutex(mutex), _useMutex(true), _parent(&parent), _parentValid(true)
{
    // Taken here and given back in the destructor, with the wait in poll as the gap in which other
    // threads get in. Building, running and deleting a child on one thread keeps these calls
    // paired.
    _mutex.Lock();
}

SocketHandler::~SocketHandler()
{
    // All threads are told to stop before the first one is joined, so they wind down side by side
    // rather than one after another.
    for (SocketHandlerThread* thread : _threads) {
        thread->SetRelease(true);
        thread->SetRunning(false);
    }
    // Each thread wakes its reactor and is joined.
    for (SocketHandlerThread* thread : _threads)
        delete thread;
    _threads.clear();

    // The walk uses a copy because Close and the socket destructors may call back into the reactor
    // and change _sockets.
    const socket_m sockets = _sockets;
    for (const auto& entry : sockets) {
        Socket* socket = entry.second;
        if (socket->GetSocket() != -1)
            socket->Close();
        if (socket->DeleteByHandler() && !socket->ErasedByHandler()) {
            socket->SetErasedByHandler();
            // While _deleting is set, Remove ignores this socket, so a call from its destructor
            // neither logs a warning nor changes a container that is being walked.
            _deleting = socket;
            delete socket;
            _deleting = nullptr;
        }
    }
    _sockets.clear();
    // Owned sockets still queued would otherwise leak.
    for (std::list<Socket*>* queue : {&_add, &_delete}) {
        for (Socket* socket : *queue) {
            if (socket->DeleteByHandler() && !socket->ErasedByHandler()) {
                socket->SetErasedByHandler();
                _deleting = socket;
                delete socket;
                _deleting = nullptr;
            }
        }
        queue->clear();
    }
    if (_useMutex)
        _mutex.Unlock();
}

ISocketHandler* SocketHandler::Create(StdLog* log)
{
    return new SocketHandler(log);
}

ISocketHandler* SocketHandler::Create(IMutex& mutex, ISocketHandler& parent, StdLog* log)
{
    return new SocketHandler(mutex, parent, log);
}

ISocketHandler& SocketHandler::ParentHandler()
{
    if (!_parentValid)
        throw Exception("No parent sockethandler available");
    return *_parent;
}

ISocketHandler& SocketHandler::GetEffectiveHandler()
{
    return _parentValid ? *_parent : *this;
}

// Picks the child with the fewest sockets, reading each count under that child's mutex, so the
// call can block until the child next waits in poll. The comparison is strict, so the earliest
// wins a tie: counts 5, 3, 3 give the second child.
ISocketHandler& SocketHandler::GetRandomHandler()
{
    if (_threads.empty())
        throw Exception("SocketHandler is not multithreaded");
    ISocketHandler* best = nullptr;
    size_t bestCount = 0;
    for (SocketHandlerThread* thread : _threads) {
        ISocketHandler* child = thread->Handler();
        if (!child)
            continue;
        Lock hold(child->GetMutex());
        const size_t count = child->GetCount();
        if (count < 99999 && (!best || count < bestCount)) {
            best = child;
            bestCount = count;
        }
    }
    if (!best)
        throw Exception("Can't locate free threaded sockethandler");
    return *best;
}

void SocketHandler::SetNumberOfThreads(size_t n)
{
    // The thread count can be set once, to 2 through 255; other calls are ignored without an
    // error.
    if (!_threads.empty() || n < 2 || n > 255)
        return;
    for (size_t i = 0; i < n; ++i) {
        auto* thread = new SocketHandlerThread(*this);
        _threads.push_back(thread);
        // The thread is created held back and let go here. Wait then blocks until its child
        // reactor exists, so GetRandomHandler has children to choose from once this method
        // returns.
        thread->SetRelease(true);
        thread->Wait();
    }
}

// Sets up the wake-up channel: a UDP socket on the loopback address that the reactor polls like
// its other sockets and owns. A second call does nothing.
void SocketHandler::EnableRelease()
{
    if (_release)
        return;
    _release = new UdpSocket(*this, 16384);
    _release->SetDeleteByHandler();
    // Port 0 lets the system pick a free port; Release later asks the socket for the number.
    unsigned short port = 0;
    try {
        _release->Bind("127.0.0.1", port);
    } catch (const Exception&) {
        // Marked for closing: the reactor drops it.
    }
    Add(_release);
}

// Wakes a reactor waiting in poll by sending one byte to its own UDP socket, which then becomes
// readable. Without an earlier EnableRelease this does nothing.
void SocketHandler::Release()
{
    if (_release)
        _release->SendTo("127.0.0.1", _release->GetPort(), "\n");
}

void SocketHandler::LogError(Socket* socket, const std::string& userText, int err, const std::string& sysErr,
                             loglevel_t level)
{
    if (_log)
        _log->error(this, socket, userText, err, sysErr, level);
}

void SocketHandler::Add(Socket* socket)
{
    _add.push_back(socket);
}

// Drops the first entry found for a socket that is destroyed while the reactor still holds it, so
// that entry cannot be dereferenced later. The logged code tells where it was: -1 the map, -2 the
// add queue, -3 the delete queue.
void SocketHandler::Remove(Socket* socket)
{
    if (socket == _deleting)
        return;
    for (auto it = _sockets.begin(); it != _sockets.end(); ++it) {
        if (it->second == socket) {
            LogError(socket, "Remove", -1, "Socket destructor called while still in use", LOG_LEVEL_WARNING);
            _interest.erase(it->first);
            _sockets.erase(it);
            return;
        }
    }
    for (auto it = _add.begin(); it != _add.end(); ++it) {
        if (*it == socket) {
            LogError(socket, "Remove", -2, "Socket destructor called while still in use", LOG_LEVEL_WARNING);
            _add.erase(it);
            return;
        }
    }
    for (auto it = _delete.begin(); it != _delete.end(); ++it) {
        if (*it == socket) {
            LogError(socket, "Remove", -3, "Socket destructor called while still in use", LOG_LEVEL_WARNING);
            _delete.erase(it);
            return;
        }
    }
}

void SocketHandler::ISocketHandler_Add(Socket* socket, bool read, bool write)
{
    ISocketHandler_Mod(socket, read, write);
}

// Interest is stored by descriptor and both flags are replaced together, so passing read alone
// also turns writing off. The change counts from the next poll. A socket without a descriptor is
// ignored.
void SocketHandler::ISocketHandler_Mod(Socket* socket, bool read, bool write)
{
    const int fd = socket->GetSocket();
    if (fd < 0)
        return;
    Interest& interest = _interest[fd];
    interest.read = read;
    interest.write = write;
}

// Clears both flags but keeps the entry: while the socket stays mapped it is still polled for
// POLLPRI.
void SocketHandler::ISocketHandler_Del(Socket* socket)
{
    ISocketHandler_Mod(socket, false, false);
}

void SocketHandler::ClearInterest(Socket* socket)
{
    ISocketHandler_Del(socket);
}

int SocketHandler::Select(long sec, long usec)
{
    struct timeval timeout;
    timeout.tv_sec = sec;
    timeout.tv_usec = usec;
    return Select(&timeout);
}

int SocketHandler::Select()
{
    // Pending housekeeping must not wait for traffic. With a flag set the poll ends after 200 ms
    // at the latest, or 10 ms if detaching is pending; with none set it waits without limit.
    if (_checkCallOnConnect || _checkDetach || _checkTimeout || _checkRetry || _checkClose) {
        struct timeval timeout;
        timeout.tv_sec = 0;
        timeout.tv_usec = _checkDetach ? 10000 : 200000;
        return Select(&timeout);
    }
    return Select(nullptr);
}

// Compares addresses without touching the socket, so a pass may ask about a Snapshot pointer whose
// socket a callback has deleted.
bool SocketHandler::Valid(Socket* socket)
{
    for (const auto& entry : _sockets)
        if (entry.second == socket)
            return true;
    return false;
}

bool SocketHandler::Valid(unsigned long uid)
{
    for (const auto& entry : _sockets)
        if (entry.second->GetUid() == uid)
            return true;
    return false;
}

// Sockets still queued count too, so GetRandomHandler sees load that a child has not mapped yet.
size_t SocketHandler::GetCount()
{
    return _sockets.size() + _add.size() + _delete.size();
}

std::list<Socket*> SocketHandler::Snapshot() const
{
    std::list<Socket*> sockets;
    for (const auto& entry : _sockets)
        sockets.push_back(entry.second);
    return sockets;
}

// First half of a removal: the socket gets its OnDelete call and, if the reactor owns it, the mark
// that makes ErasePass delete it. It stays mapped until then, so callers may still use it after
// this returns.
void SocketHandler::DeleteStep(Socket* socket)
{
    socket->OnDelete();
    if (socket->DeleteByHandler() && !socket->ErasedByHandler())
        socket->SetErasedByHandler();
    _erase.push_back(socket->GetUid());
}

void SocketHandler::TakeQueuedSockets()
{
    while (!_add.empty()) {
        // At the limit the rest stays in _add and is tried again on a later call: with 1024
        // sockets mapped, the next one waits until an entry is gone.
        if (_sockets.size() >= MaxCount()) {
            LogError(nullptr, "Select", static_cast<int>(_sockets.size()), "socket limit reached", LOG_LEVEL_WARNING);
            break;
        }
        Socket* socket = _add.front();
        _add.pop_front();
        const int fd = socket->GetSocket();
        if (fd == -1) {
            LogError(socket, "Add", -1, "Invalid socket", LOG_LEVEL_WARNING);
            // Refused sockets go to the delete queue, which Select empties on its next call.
            _delete.push_back(socket);
            continue;
        }
        auto mapped = _sockets.find(fd);
        if (mapped != _sockets.end()) {
            Socket* found = mapped->second;
            if (found == socket) {
                LogError(socket, "Add", -1, "Attempt to add socket already in controlled queue (same uid)",
                         LOG_LEVEL_ERROR);
                continue;
            }
            // A higher uid marks the newer socket. If uid 7 is mapped under descriptor 12 and uid
            // 9 arrives with 12 as well, the system has reused the number, so 7 is dropped and 9
            // takes its place; arriving in the opposite order, 7 is refused.
            if (found->GetUid() < socket->GetUid()) {
                LogError(socket, "Add", -1, "Replacing socket already in controlled queue (newer uid)",
                         LOG_LEVEL_WARNING);
                DeleteStep(found);
                _sockets.erase(mapped);
                // Once unmapped, the old socket can't be found by uid in ErasePass, so an owned
                // one is kept here for deletion.
                if (found->ErasedByHandler())
                    _replaced.push_back(found);
            } else {
                LogError(socket, "Add", -1,
                         found->GetUid() == socket->GetUid()
                             ? "Attempt to add socket already in controlled queue (same uid)"
                             : "Attempt to add socket already in controlled queue (older uid)",
                         found->GetUid() == socket->GetUid() ? LOG_LEVEL_ERROR : LOG_LEVEL_FATAL);
                _delete.push_back(socket);
                continue;
            }
        }
        if (socket->CloseAndDelete()) {
            LogError(socket, "Add", -1, "Added socket with SetCloseAndDelete() true", LOG_LEVEL_WARNING);
            // Mapped although it is about to go, because ErasePass looks up uids in the map.
            _sockets[fd] = socket;
            DeleteStep(socket);
            socket->Close();
            continue;
        }
        if (socket->CallOnConnect())
            _checkCallOnConnect = true;
        if (socket->CheckTimeout())
            _checkTimeout = true;
        if (socket->RetryClientConnect())
            _checkRetry = true;
        auto* stream = dynamic_cast<StreamSocket*>(socket);
        if (stream && stream->Connecting()) {
            // A pending connect reports its outcome as writability, so only writing is watched
            // until then.
            ISocketHandler_Mod(socket, false, true);
        } else {
            auto* tcp = dynamic_cast<TcpSocket*>(socket);
            // Writing is watched only while output waits; an idle socket is nearly always writable
            // and would end every poll at once.
            ISocketHandler_Mod(socket, !socket->IsDisableRead(), tcp && tcp->GetOutputLength() > 0);
        }
        _sockets[fd] = socket;
    }
}

int SocketHandler::PollAndDispatch(struct timeval* timeout)
{
    // A null timeout becomes -1, which makes poll wait without limit.
    int waitMs = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) {
            LogError(nullptr, "SocketHandler::Select", EINVAL, strerror(EINVAL), LOG_LEVEL_FATAL);
            throw Exception("select(n): n is negative. Or struct timeval contains bad time values (<0).");
        }
        // Microseconds are rounded up, so a short wait does not turn into 0 and a busy loop: 1 s
        // and 500 us give 1000 + 1499 / 1000 = 1001 ms.
        waitMs = static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000);
    }
    std::vector<struct pollfd> polled;
    // Runs parallel to polled: owners[i] is the socket behind polled[i]. Both are local, so they
    // stay intact when another thread changes the map during the wait.
    std::vector<Socket*> owners;
    std::list<Socket*> stale;
    polled.reserve(_sockets.size());
    for (const auto& entry : _sockets) {
        // A descriptor closed behind the reactor's back may already belong to someone else.
        if (entry.first < 0 || entry.first != entry.second->GetSocket()) {
            stale.push_back(entry.second);
            continue;
        }
        struct pollfd item;
        item.fd = entry.first;
        item.events = POLLPRI;
        auto interest = _interest.find(entry.first);
        if (interest != _interest.end()) {
            if (interest->second.read)
                item.events |= POLLIN;
            if (interest->second.write)
                item.events |= POLLOUT;
        }
        item.revents = 0;
        polled.push_back(item);
        owners.push_back(entry.second);
    }
    for (Socket* socket : stale) {
        LogError(socket, "Select", socket->GetSocket(), "Bad fd in fd_set (3)", LOG_LEVEL_ERROR);
        DeleteStep(socket);
    }

    // The one stretch in which a child gives up its mutex. The socket maps must not be touched
    // between here and the Lock below.
    if (_useMutex)
        _mutex.Unlock();
    const int count = poll(polled.data(), polled.size(), waitMs);
    // Saved at once, since taking the mutex again may overwrite errno.
    const int err = errno;
    if (_useMutex)
        _mutex.Lock();

    if (count == -1) {
        if (err == EINVAL) {
            LogError(nullptr, "SocketHandler::Select", err, strerror(err), LOG_LEVEL_FATAL);
            throw Exception("select(n): n is negative. Or struct timeval contains bad time values (<0).");
        }
        if (err == ENOMEM)
            LogError(nullptr, "SocketHandler::Select", err, strerror(err), LOG_LEVEL_ERROR);
        printf("error on select(): %d %s\n", err, strerror(err));
        return -1;
    }
    if (count == 0)
        return 0;
    for (size_t i = 0; i < polled.size(); ++i) {
        const short events = polled[i].revents;
        if (!events)
            continue;
        Socket* socket = owners[i];
        const int fd = polled[i].fd;
        // Every call below may close the socket; each checks it is still the one polled.
        auto current = [&] {
            auto found = _sockets.find(fd);
            // The map is asked before the socket is touched: a socket deleted by a callback is no
            // longer mapped, and the short circuit then avoids reading it.
            return found != _sockets.end() && found->second == socket && socket->GetSocket() == fd;
        };
        if (!current())
            continue;
        if (events & POLLNVAL) {
            LogError(socket, "Select", fd, "Bad fd in fd_set (2)", LOG_LEVEL_ERROR);
            DeleteStep(socket);
            continue;
        }
        // Copied, because OnRead may change the interest while the write decision below still
        // needs the polled state.
        const Interest interest = _interest[fd];
        // poll reports POLLERR and POLLHUP unasked. They are passed on as the reads or writes the
        // socket was waiting for, so its own I/O call meets the error.
        const bool failed = (events & (POLLERR | POLLHUP)) != 0;
        if ((events & POLLIN) || (failed && interest.read))
            socket->OnRead();
        if (current() && ((events & POLLOUT) || (failed && interest.write)))
            socket->OnWrite();
        if (current() && (events & POLLPRI))
            socket->OnException();
    }
    return count;
}

void SocketHandler::ConnectPass()
{
    // Cleared first and set again for each socket served, so one more pass follows and the flag
    // drops only after a pass that found nothing.
    _checkCallOnConnect = false;
    for (Socket* socket : Snapshot()) {
        if (!Valid(socket) || !socket->CallOnConnect())
            continue;
        // The socket counts as connected before its waiting output is written, and that output
        // goes out before OnConnect can add more.
        socket->SetConnected();
        auto* tcp = dynamic_cast<TcpSocket*>(socket);
        if (tcp && tcp->GetOutputLength() > 0)
            tcp->OnWrite();
        socket->OnConnect();
        socket->SetCallOnConnect(false);
        _checkCallOnConnect = true;
    }
}

void SocketHandler::TimeoutPass(time_t now)
{
    // The flag survives only if some socket still has a timeout to check; otherwise Select can go
    // back to waiting without limit.
    _checkTimeout = false;
    for (Socket* socket : Snapshot()) {
        if (!Valid(socket) || !socket->CheckTimeout())
            continue;
        _checkTimeout = true;
        if (!socket->Timeout(now))
            continue;
        // Reset before the callback, so that a new timeout set inside OnTimeout is kept. A
        // connecting socket gets its connect timeout again after its callback.
        socket->SetTimeout(0);
        auto* stream = dynamic_cast<StreamSocket*>(socket);
        if (stream && stream->Connecting()) {
            stream->OnConnectTimeout();
            stream->SetTimeout(stream->GetConnectTimeout());
        } else {
            socket->OnTimeout();
        }
    }
}

void SocketHandler::RetryPass()
{
    _checkRetry = false;
    for (Socket* socket : Snapshot()) {
        if (!Valid(socket) || !socket->RetryClientConnect())
            continue;
        socket->SetRetryClientConnect(false);
        // The old descriptor is closed before Open makes a new one, which leaves the map entry
        // under an outdated key.
        socket->Close();
        auto* tcp = dynamic_cast<TcpSocket*>(socket);
        std::unique_ptr<SocketAddress> address = socket->GetClientRemoteAddress();
        if (tcp && address) {
            Ipv4Address local(static_cast<unsigned short>(0));
            tcp->Open(*address, local);
        } else {
            LogError(socket, "RetryClientConnect", 0, "no address", LOG_LEVEL_ERROR);
        }
        // Requeued and erased in one go: ErasePass removes the entry under the old descriptor, and
        // the next Select maps the socket under its new one.
        Add(socket);
        _erase.push_back(socket->GetUid());
        _checkRetry = true;
    }
}

// Closes TCP sockets in stages, one per pass: wait until the output is sent, shut down the sending
// side, then close. With output waiting, the first passes only log; once it is empty, one pass
// calls shutdown and the next closes and queues the removal. When TimeSinceClose exceeds 4, or
// flushing is off, the socket is closed at once, even with data left.
void SocketHandler::ClosePass()
{
    _checkClose = false;
    for (Socket* socket : Snapshot()) {
        if (!Valid(socket) || !socket->CloseAndDelete())
            continue;
        auto* tcp = dynamic_cast<TcpSocket*>(socket);
        if (!socket->Lost() && tcp && tcp->IsConnected() && tcp->GetFlushBeforeClose() &&
            socket->TimeSinceClose() <= 4) {
            if (tcp->GetOutputLength() > 0) {
                LogError(socket, "Closing", static_cast<int>(tcp->GetOutputLength()), "Sending all data before closing",
                         LOG_LEVEL_INFO);
            } else if (tcp->GetShutdown() & SHUT_WR) {
                ClearInterest(socket);
                socket->Close();
                DeleteStep(socket);
            } else {
                if (socket->GetSocket() != -1 && shutdown(socket->GetSocket(), SHUT_WR) == -1)
                    LogError(socket, "graceful shutdown", errno, strerror(errno), LOG_LEVEL_ERROR);
                tcp->SetShutdown(SHUT_WR);
            }
        } else if (!socket->Lost()) {
            if (tcp && tcp->IsConnected() && tcp->GetOutputLength() > 0)
                LogError(socket, "Closing", static_cast<int>(tcp->GetOutputLength()),
                         "Closing socket while data still left to send", LOG_LEVEL_WARNING);
            ClearInterest(socket);
            socket->Close();
            DeleteStep(socket);
        } else {
            DeleteStep(socket);
        }
        // Keeps the flag up so that the next stage gets its pass without waiting for traffic.
        _checkClose = true;
    }
}

void SocketHandler::ErasePass()
{
    // Works by uid, not pointer, so an entry whose socket is already unmapped, or listed twice, is
    // simply not found.
    for (unsigned long uid : _erase) {
        for (auto it = _sockets.begin(); it != _sockets.end(); ++it) {
            Socket* socket = it->second;
            if (socket->GetUid() != uid)
                continue;
            _interest.erase(it->first);
            // Unmapped before deletion, so the map never holds a deleted socket. The iterator is
            // invalid from here on, hence the break.
            _sockets.erase(it);
            if (socket->ErasedByHandler()) {
                _deleting = socket;
                delete socket;
                _deleting = nullptr;
            }
            break;
        }
    }
    _erase.clear();
    // DeleteStep queued the uids of these sockets as well, so _erase is not empty and this pass is
    // sure to run for them.
    for (Socket* socket : _replaced) {
        _deleting = socket;
        delete socket;
        _deleting = nullptr;
    }
    _replaced.clear();
}

// Queued sockets are mapped first so that this poll covers them, and erasing follows the passes
// that fill _erase, so a socket closed here is also unmapped here. The passes run after a timeout
// (0) or a failed poll (-1) too.
int SocketHandler::Select(struct timeval* timeout)
{
    // Sockets refused by this call stay in the delete queue until the next.
    size_t refusedBefore = _delete.size();
    if (!_add.empty())
        TakeQueuedSockets();
    const int count = PollAndDispatch(timeout);
    if (_checkCallOnConnect)
        ConnectPass();
    if (_checkTimeout) {
        const time_t now = time(nullptr);
        // Time is in whole seconds, so a busy loop still scans the timeouts at most once per
        // second.
        if (now != _lastTimeoutCheck) {
            TimeoutPass(now);
            _lastTimeoutCheck = now;
        }
    }
    if (_checkRetry)
        RetryPass();
    if (_checkClose)
        ClosePass();
    if (!_erase.empty())
        ErasePass();
    // Takes only as many as were queued at entry: with 2 waiting and 1 refused in this call, the 2
    // oldest go and the new one stays. The empty check covers callbacks that shorten the queue.
    while (refusedBefore-- > 0 && !_delete.empty()) {
        Socket* socket = _delete.front();
        _delete.pop_front();
        socket->OnDelete();
        if (socket->DeleteByHandler()) {
            socket->SetErasedByHandler();
            _deleting = socket;
            delete socket;
            _deleting = nullptr;
        }
    }
    return count;
}

} // namespace SocketBasic
