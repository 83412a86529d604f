/*
 * Exercises the TCP and UDP sockets and their reactor over loopback connections, socket pairs and
 * made-up descriptor numbers. A test opens or attaches a socket, adds it to a SocketHandler and
 * then calls Select, which takes in queued sockets, dispatches events and carries out closing in
 * steps, so many checks depend on how many passes have run. Test sockets record their callbacks in
 * plain fields for the test to compare. With a single reactor the callbacks run on the test's own
 * thread; with child reactors they run on another thread, and the shared state is read under the
 * child's mutex.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "client/net/NetTestSupport.h"
#include "net/Ipv4Address.h"
#include "net/Mutex.h"
#include "net/SocketException.h"
#include "net/SocketHandler.h"
#include "net/TcpSocket.h"
#include "net/UdpSocket.h"

using namespace SocketBasic;
using kite::test::RawPeer;

namespace {

// A TCP socket that notes what happens to it.
class ProbeSocket : public TcpSocket
{
public:
    // The second argument is the input buffer's size, which the overflow test shrinks to 100
    // bytes.
    explicit ProbeSocket(ISocketHandler& handler, size_t input = 16384) : TcpSocket(handler, input) {}
    void OnConnect() override { ++connects; }
    // Keeps every call in order rather than the latest, so a test can check the first reason and
    // error code and still notice later ones.
    void OnDisconnect(short info, int code) override { disconnects.push_back({info, code}); }
    using TcpSocket::OnDisconnect;
    // Counts only the length: bytes that overflow also reach OnRawData, which stores them.
    void OnReadOverflow(const char*, size_t length) override { overflowed += length; }
    void OnRawData(const char* bytes, size_t length) override { received.append(bytes, length); }
    void OnLine(const std::string& line) override { lines.push_back(line); }
    void OnWriteComplete() override { ++writesComplete; }
    void OnConnectFailed() override { ++connectFailures; }

    int connects = 0;
    int connectFailures = 0;
    int writesComplete = 0;
    size_t overflowed = 0;
    std::string received;
    std::vector<std::string> lines;
    std::vector<std::pair<short, int>> disconnects;
};

// Runs the reactor until the condition holds (bounded).
bool pump(SocketHandler& reactor, const std::function<bool()>& done, int seconds = 5)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        // The deadline is looked at only after the condition has failed, so a condition that
        // already holds succeeds without a pass.
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Waits at most 5 ms, so a condition that no socket event brings about is still checked
        // again soon.
        reactor.Select(0, 5000);
    }
    return true;
}

class NetSocket : public ::testing::Test
{
protected:
    // A socket connected to the peer, taken in by the reactor.
    void connect(ProbeSocket& socket)
    {
        ASSERT_TRUE(socket.Open("127.0.0.1", static_cast<unsigned short>(peer.port())));
        // Add comes after Open so that the socket already has a descriptor; one added with -1 goes
        // to the delete queue instead.
        reactor.Add(&socket);
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(pump(reactor, [&] { return socket.connects == 1; }));
        ASSERT_TRUE(socket.IsConnected());
    }

    // The sockets are locals of the test bodies, so they are destroyed before this reactor, which
    // they refer to.
    SocketHandler reactor;
    RawPeer peer;
};

TEST_F(NetSocket, BytesSentWhileConnectingGoOutOnConnectBeforeLaterOnes)
{
    ProbeSocket socket(reactor);
    ASSERT_TRUE(socket.Open("127.0.0.1", static_cast<unsigned short>(peer.port())));
    socket.Send("first,");
    // Nothing can leave before the connection is up, so all six bytes of "first," wait in the
    // output queue.
    EXPECT_EQ(socket.GetOutputLength(), 6u);
    reactor.Add(&socket);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(pump(reactor, [&] { return socket.connects == 1; }));
    socket.Send("second");
    EXPECT_EQ(peer.read(12), "first,second");
}

TEST_F(NetSocket, BytesSentToAClosingSocketAreDropped)
{
    ProbeSocket socket(reactor);
    connect(socket);
    // The close request comes before the Send and no pass runs between them, so it is the request
    // itself that makes Send drop the bytes.
    socket.SetCloseAndDelete();
    socket.Send("lost");
    EXPECT_EQ(socket.GetOutputLength(), 0u);
    ASSERT_TRUE(pump(reactor, [&] { return reactor.GetCount() == 0; }));
    EXPECT_EQ(peer.read(4, 200), "");
}

TEST_F(NetSocket, PeerCloseIsReasonZeroAndTheSocketLeavesTheReactor)
{
    ProbeSocket socket(reactor);
    connect(socket);
    // The data and the close may be noticed together; the bytes must still be delivered before the
    // disconnect is reported.
    peer.write("bye");
    peer.closeConnection();
    ASSERT_TRUE(pump(reactor, [&] { return !socket.disconnects.empty(); }));
    EXPECT_EQ(socket.received, "bye");
    EXPECT_EQ(socket.disconnects[0], std::make_pair(short(0), 0));
    EXPECT_TRUE(socket.Lost());
    // The socket has only asked to be closed at this point; it takes further passes to leave the
    // reactor. As a local without SetDeleteByHandler, it is not freed by it.
    EXPECT_TRUE(socket.CloseAndDelete());
    ASSERT_TRUE(pump(reactor, [&] { return reactor.GetCount() == 0; }));
    EXPECT_FALSE(reactor.Valid(&socket));
}

TEST_F(NetSocket, AReceiveThatDoesNotFitGoesWholeToOverflow)
{
    ProbeSocket socket(reactor, 100);
    connect(socket);
    peer.write(std::string(150, 'o'));
    ASSERT_TRUE(pump(reactor, [&] { return socket.received.size() == 150; }));
    // All 150 bytes count as overflow, not just the 50 beyond the 100-byte buffer, and received
    // shows that none were lost.
    EXPECT_EQ(socket.overflowed, 150u);
}

TEST_F(NetSocket, APartialSendKeepsTheRestQueuedUntilItIsOut)
{
    ProbeSocket socket(reactor);
    connect(socket);
    std::string big(8 * 1024 * 1024, '\0');
    // The multiple of 31 alone repeats every 256 bytes, which would make all 4096-byte blocks
    // alike. Adding i >> 12 shifts each block by one: offset 0 holds 0, offset 4096 holds 1. A
    // block dropped, repeated or swapped with its neighbour therefore shows.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + (i >> 12));
    socket.Send(big);
    EXPECT_GT(socket.GetOutputLength(), 0u) << "the kernel took 8 MiB at once";
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reader and writer share this thread, so they must take turns: reading makes room in the
    // kernel's buffers, and the pass then sends more of the queue. Doing either alone would stall.
    while (got.size() < big.size() && std::chrono::steady_clock::now() < until) {
        got += peer.read(big.size() - got.size(), 5);
        reactor.Select(0, 0);
    }
    ASSERT_EQ(got.size(), big.size());
    // Compared as a bool so that a failure does not print 8 MiB of data.
    EXPECT_TRUE(got == big);
    ASSERT_TRUE(pump(reactor, [&] { return socket.GetOutputLength() == 0; }));
    // Completion is reported once, when the whole queue is out, not after each partial send.
    EXPECT_EQ(socket.writesComplete, 1);
    EXPECT_EQ(socket.GetBytesSent(), big.size());
}

// Writing to a connection the peer has reset must not raise SIGPIPE: the send fails as reason 3.
TEST_F(NetSocket, SendingToAResetConnectionIsADisconnectNotASignal)
{
    ProbeSocket socket(reactor);
    connect(socket);
    peer.reset();
    // The first sends may still succeed, so up to 50 are tried, 2 ms apart. No Select runs here,
    // so the disconnect has to come from Send itself.
    for (int i = 0; i < 50 && socket.disconnects.empty(); ++i) {
        socket.Send(std::string(1000, 'x'));
        usleep(2000);
    }
    ASSERT_FALSE(socket.disconnects.empty());
    EXPECT_EQ(socket.disconnects[0].first, 3);
    // Either error is right: ECONNRESET if this send is the first call to learn of the reset,
    // EPIPE if the reset was already reported.
    EXPECT_TRUE(socket.disconnects[0].second == EPIPE || socket.disconnects[0].second == ECONNRESET)
        << socket.disconnects[0].second;
    EXPECT_TRUE(socket.Lost());
}

TEST_F(NetSocket, ClosingFlushesThenShutsDownThenCloses)
{
    ProbeSocket socket(reactor);
    connect(socket);
    socket.SetCloseAndDelete();
    reactor.Select(0, 0);
    // Write side shut: the peer sees the end while the descriptor is still open.
    EXPECT_NE(socket.GetSocket(), -1);
    EXPECT_EQ(peer.read(1, 2000), "");
    EXPECT_TRUE(reactor.Valid(&socket));
    // Closing takes a second pass: the first only shut the write side, and this one releases the
    // descriptor and drops the socket from the reactor.
    reactor.Select(0, 0);
    EXPECT_EQ(socket.GetSocket(), -1);
    EXPECT_FALSE(reactor.Valid(&socket));
}

TEST_F(NetSocket, LineModeSplitsAtEveryLineEndOnce)
{
    ProbeSocket socket(reactor);
    connect(socket);
    socket.SetLineProtocol();
    peer.write("one\r");
    ASSERT_TRUE(pump(reactor, [&] { return socket.lines.size() == 1; }));
    // The leading \n completes the \r of the earlier write, so it adds no empty line. \n\r ends
    // "two" once, while \n\n is two ends and gives "three" and an empty line. "four" has no end
    // yet and is held back.
    peer.write("\ntwo\n\rthree\n\nfour");
    ASSERT_TRUE(pump(reactor, [&] { return socket.lines.size() == 4; }));
    EXPECT_EQ(socket.lines, (std::vector<std::string>{"one", "two", "three", ""}));
}

TEST_F(NetSocket, ARefusedConnectionFailsAndIsNotRetriedWithoutRetries)
{
    // The port is noted before listening stops, so the connection goes to one that now refuses it.
    const int port = peer.port();
    peer.stopListening();
    ProbeSocket socket(reactor);
    // A refusal on loopback can come back from Open directly or later through the reactor; both
    // outcomes are accepted.
    if (!socket.Open("127.0.0.1", static_cast<unsigned short>(port))) {
        EXPECT_EQ(socket.GetSocket(), -1); // refused at once
        return;
    }
    reactor.Add(&socket);
    ASSERT_TRUE(pump(reactor, [&] { return socket.connectFailures == 1; }));
    EXPECT_EQ(socket.connects, 0);
    ASSERT_TRUE(pump(reactor, [&] { return reactor.GetCount() == 0; }));
}

// A socket class that owns nothing but a descriptor number, for the reactor's bookkeeping.
class BareSocket : public Socket
{
public:
    BareSocket(ISocketHandler& handler, int fd) : Socket(handler) { Attach(fd); }
    // Takes the number away before the base destructor runs, so that it finds no descriptor to
    // deal with.
    ~BareSocket() override { Attach(-1); }
    void OnOptions(int, int, int, int) override {}
    void OnDelete() override { ++deletes; }
    int deletes = 0;
};

TEST(NetSocketHandler, TheMapHoldsAtMost1024AndTheRestWaitsQueued)
{
    SocketHandler reactor;
    std::vector<std::unique_ptr<BareSocket>> sockets;
    // Numbers no real descriptor has: nothing of the test's is touched.
    for (int i = 0; i < 1025; ++i) {
        sockets.push_back(std::make_unique<BareSocket>(reactor, 200000 + i));
        reactor.Add(sockets.back().get());
    }
    // GetCount includes sockets still waiting to be added, since no pass has run yet.
    EXPECT_EQ(reactor.GetCount(), 1025u);
    reactor.Select(0, 0);
    // The one past the limit was left queued.
    EXPECT_EQ(reactor.AddQueueSize(), 1u);
    // Their descriptors are not open: the poll reports them and they leave the map.
    reactor.Select(0, 0);
    // A further pass is needed for the socket that was queued behind the first 1,024.
    reactor.Select(0, 0);
    EXPECT_EQ(reactor.GetCount(), 0u);
}

TEST(NetSocketHandler, AnInvalidSocketStaysInTheDeleteQueueForOneSelect)
{
    SocketHandler reactor;
    BareSocket socket(reactor, -1);
    reactor.Add(&socket);
    reactor.Select(0, 0);
    EXPECT_EQ(reactor.DeleteQueueSize(), 1u);
    // A socket in the delete queue still counts, and OnDelete has not been called. Both change on
    // the next pass.
    EXPECT_EQ(reactor.GetCount(), 1u);
    EXPECT_EQ(socket.deletes, 0);
    reactor.Select(0, 0);
    EXPECT_EQ(reactor.DeleteQueueSize(), 0u);
    EXPECT_EQ(socket.deletes, 1);
}

TEST(NetSocketHandler, HousekeepingRunsWhenNothingIsReady)
{
    SocketHandler reactor;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto* socket = new BareSocket(reactor, fds[0]);
    // Hands ownership to the reactor, which is why the socket is on the heap and must not be
    // touched after the pass that deletes it.
    socket->SetDeleteByHandler();
    reactor.Add(socket);
    // Moves the socket from the add queue into the map, so that the next pass tests closing and
    // not adding.
    reactor.Select(0, 0);
    ASSERT_EQ(reactor.GetCount(), 1u);
    socket->SetCloseAndDelete();
    // The pass closes and deletes it without anything being ready.
    reactor.Select(0, 0);
    EXPECT_EQ(reactor.GetCount(), 0u);
    close(fds[1]);
}

TEST(NetSocketHandler, ASocketItsOwnerDestroysIsNoLongerDispatched)
{
    SocketHandler reactor;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    {
        ProbeSocket socket(reactor);
        socket.Attach(fds[0]);
        reactor.Add(&socket);
        reactor.Select(0, 0);
        EXPECT_TRUE(reactor.Valid(&socket));
    } // closes fds[0]
    EXPECT_EQ(reactor.GetCount(), 0u);
    EXPECT_EQ(reactor.AllSockets().size(), 0u);
    // The other end is closed by now, so a plain send would raise SIGPIPE and end the test
    // program.
    send(fds[1], "x", 1, MSG_NOSIGNAL);
    reactor.Select(0, 0); // under ASan: nothing touches the destroyed socket
    close(fds[1]);
}

// poll has no ceiling on descriptor numbers, unlike a select set of 1,024.
TEST(NetSocketHandler, DescriptorsAbove1024AreServed)
{
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t wanted = 1400;
    if (limit.rlim_cur < wanted) {
        if (limit.rlim_max < wanted)
            GTEST_SKIP() << "the hard descriptor limit is " << limit.rlim_max;
        // Only the soft limit is raised, which needs no privilege up to the hard one. The old
        // limits are kept in limit and put back at the end.
        struct rlimit raised = limit;
        raised.rlim_cur = wanted;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const int high = 1300;
    // Descriptors are normally given out from the lowest free number, so dup2 is used to place
    // this one at 1300. The original is closed, leaving the socket as the sole holder of that end.
    ASSERT_EQ(dup2(fds[0], high), high);
    close(fds[0]);
    {
        SocketHandler reactor;
        ProbeSocket socket(reactor);
        socket.Attach(high);
        reactor.Add(&socket);
        ASSERT_EQ(write(fds[1], "high", 4), 4);
        ASSERT_TRUE(pump(reactor, [&] { return socket.received == "high"; }));
    }
    close(fds[1]);
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(NetSocketHandler, UdpSocketReceivesWhatItSendsItself)
{
    struct Echo : UdpSocket
    {
        using UdpSocket::UdpSocket;
        void OnRawData(const char* bytes, size_t length, struct sockaddr*, socklen_t) override
        {
            got.append(bytes, length);
        }
        std::string got;
    };
    SocketHandler reactor;
    Echo socket(reactor);
    unsigned short port = 0;
    // Zero asks the system for a free port, and Bind writes the chosen one back through its
    // argument.
    ASSERT_EQ(socket.Bind("127.0.0.1", port), 0);
    EXPECT_NE(port, 0);
    EXPECT_EQ(socket.GetPort(), port);
    reactor.Add(&socket);
    socket.SendTo("127.0.0.1", port, "ping");
    ASSERT_TRUE(pump(reactor, [&] { return socket.got == "ping"; }));
    // The .invalid domain is reserved and never resolves, so this checks the failed lookup.
    EXPECT_EQ(socket.Bind("no-such-host.invalid", port), -1);
}

TEST(NetSocketHandler, ThreadedModeStartsChildrenAndJoinsThemOnClose)
{
    SocketHandler reactor;
    // Before any threads are set there is neither a child to pick nor a parent to return, and both
    // calls throw.
    EXPECT_THROW(reactor.GetRandomHandler(), Exception);
    EXPECT_THROW(reactor.ParentHandler(), Exception);
    EXPECT_EQ(&reactor.GetEffectiveHandler(), &reactor);
    reactor.SetNumberOfThreads(1);
    // Both 1 and 256 are ignored without an error and leave the reactor unthreaded; 3 is accepted.
    reactor.SetNumberOfThreads(256);
    EXPECT_FALSE(reactor.IsThreaded());
    reactor.SetNumberOfThreads(3);
    ASSERT_TRUE(reactor.IsThreaded());
    ISocketHandler& child = reactor.GetRandomHandler();
    EXPECT_NE(&child, &reactor);
    EXPECT_TRUE(child.ParentHandlerIsValid());
    EXPECT_EQ(&child.ParentHandler(), &reactor);
    // A child names its parent as the effective handler, while an unthreaded reactor names itself.
    EXPECT_EQ(&child.GetEffectiveHandler(), &reactor);
    {
        // The child's thread is already running, so its count is read under its mutex. The inner
        // scope gives the lock back before the reactor is destroyed, which has to join that
        // thread.
        Lock hold(child.GetMutex());
        EXPECT_EQ(child.GetCount(), 1u); // its wake-up socket
    }
    // Pairs with GetRandomHandler and is called once the test has finished with the child.
    child.Release();
} // the destructor stops and joins all three

// A child reactor serves the sockets handed to it on its own thread; the parent touches them only
// under the child's mutex, which the child holds except while it waits.
TEST(NetSocketHandler, AChildReactorServesItsSocketsOnItsOwnThread)
{
    // Both callbacks run on the child's thread, so the test reads these fields only while holding
    // the child's mutex.
    class Echo : public TcpSocket
    {
    public:
        using TcpSocket::TcpSocket;
        void OnConnect() override { connectedOn = std::this_thread::get_id(); }
        void OnRawData(const char* bytes, size_t length) override
        {
            got.append(bytes, length);
            Send(std::string(bytes, length));
        }
        std::thread::id connectedOn;
        std::string got;
    };
    RawPeer peer;
    SocketHandler reactor;
    reactor.SetNumberOfThreads(2);
    ISocketHandler& child = reactor.GetRandomHandler();
    auto* socket = new Echo(child);
    {
        // Held across Open, SetDeleteByHandler and Add, so the child cannot serve the socket
        // before it is fully set up.
        Lock hold(child.GetMutex());
        ASSERT_TRUE(socket->Open("127.0.0.1", static_cast<unsigned short>(peer.port())));
        socket->SetDeleteByHandler();
        child.Add(socket);
    }
    child.Release();
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.write("ping"));
    // Getting the echo back shows that the child has read the bytes and answered, without the test
    // calling Select at all.
    EXPECT_EQ(peer.read(4), "ping");
    Lock hold(child.GetMutex());
    EXPECT_EQ(socket->got, "ping");
    // A default id would mean that OnConnect never ran, and would also pass the next check by
    // mistake.
    EXPECT_NE(socket->connectedOn, std::thread::id());
    EXPECT_NE(socket->connectedOn, std::this_thread::get_id());
    EXPECT_EQ(child.GetCount(), 2u); // the wake-up socket and this one
} // the lock goes first; then the reactor stops the child, which deletes the socket

} // namespace

namespace {

// A listener whose accept queue is full drops further connection attempts, so they time out.
TEST(NetSocketTimeout, AConnectThatTimesOutIsRetriedThenGivenUp)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<struct sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    // The address was bound with port 0, so the real port is read back here for the fillers and
    // the socket under test.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    // The fillers are non-blocking, so connect returns at once even when the queue is already
    // full. Four are used because a backlog of 0 may still admit a connection.
    for (int i = 0; i < 4; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(filler, reinterpret_cast<struct sockaddr*>(&address), length);
        fillers.push_back(filler);
    }
    usleep(50000);

    struct Timing : ProbeSocket
    {
        using ProbeSocket::ProbeSocket;
        void OnConnectTimeout() override
        {
            ++timeouts;
            // Passes the event on, so that counting does not replace the base class's own handling
            // of the timeout.
            TcpSocket::OnConnectTimeout();
        }
        int timeouts = 0;
    };
    SocketHandler reactor;
    Timing socket(reactor);
    // One second per attempt and one retry make about two seconds in all, well within the ten
    // allowed below.
    socket.SetConnectTimeout(1);
    socket.SetConnectionRetry(1);
    ASSERT_TRUE(socket.Open("127.0.0.1", ntohs(address.sin_port)));
    reactor.Add(&socket);
    // An unexpected connection also ends the wait, so that such a system is skipped below rather
    // than running into the deadline.
    const bool gaveUp = pump(
        reactor, [&] { return socket.connectFailures > 0 || socket.connects > 0; }, 10);
    for (int filler : fillers)
        close(filler);
    close(listener);
    if (socket.connects > 0)
        GTEST_SKIP() << "this system accepted past a full queue";
    ASSERT_TRUE(gaveUp);
    // One timeout retried (a new connect to the same address), the second one ended it.
    EXPECT_EQ(socket.timeouts, 2);
    EXPECT_EQ(socket.GetConnectionRetries(), 1);
    EXPECT_TRUE(socket.CloseAndDelete());
    ASSERT_TRUE(pump(reactor, [&] { return reactor.GetCount() == 0; }));
}

} // namespace
