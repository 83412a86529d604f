/*
 * Talks to the network console over real loopback sockets and compares the exact bytes it answers.
 * Client plays the terminal: it connects on construction, sends raw text and reads with polling
 * waits, so a missing reply ends in a failed check rather than a hang. The first fixtures own a
 * console that serves a port without any frames being run. NetConsoleDirectorTest uses the
 * director's console instead, where changes and long reports wait until the test calls frame(), so
 * its order is command, then frame, then check. The two-byte greeting prompt has to be read before
 * commands are sent, or it would shift the comparisons that follow.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Configuration.h"
#include "runtime/Console.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/Log.h"
#include "platform/Touch.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/TextureCache.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// The zero byte is part of the reply on the wire. It is added as a char because a zero inside the
// literal would end the conversion to std::string. With it counted in size(), the exact-length
// reads below ask for the right number of bytes.
const std::string kUnknown = std::string("Unknown command. Type 'help' for options\n") + '\0';

// A listening socket on 127.0.0.1 with a port picked by the system.
int listenOnLoopback(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // The tests run in this order so that bind and listen are not tried on a failed socket. On
    // failure port keeps the caller's value and -1 comes back; on success the caller owns the
    // descriptor.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    socklen_t length = sizeof(address);
    // After binding port 0 the chosen number is known to the socket, not to address, so it has to
    // be asked for. It comes in network byte order.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A port that was free a moment ago.
int freePort()
{
    // Stays 0 when no socket could be opened. Otherwise the probing socket is closed before
    // returning, because listenOnTCP has to bind the number itself.
    int port = 0;
    int fd = listenOnLoopback(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// One terminal talking to the console.
class Client
{
public:
    // A failed connect closes the socket and puts -1 back into fd. That makes connected() false
    // and keeps the destructor from closing the same number a second time.
    Client(const char* host, int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host, &address.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    explicit Client(int port) : Client("127.0.0.1", port) {}
    // Closes without sending exit, which is how the tests make a client vanish without a word.
    ~Client()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool connected() const { return fd >= 0; }
    void send(const std::string& text)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test process. A short write fails the check too, since
        // nothing here sends the remainder.
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size());
    }

    // Exactly count bytes, or fewer when nothing more comes within the wait.
    std::string read(size_t count, int waitMs = 5000)
    {
        std::string out;
        // TCP keeps no message borders, so one reply may come in several pieces. The wait starts
        // anew for each piece, which means the whole call can take longer than waitMs.
        while (out.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0)
                break;
            char buffer[4096];
            // Asks for no more than is still missing, so the bytes of a following reply stay in
            // the socket for the next read.
            ssize_t got = ::recv(fd, buffer, std::min(sizeof(buffer), count - out.size()), 0);
            // Zero means the peer closed and a negative value is an error; both return what was
            // gathered so far.
            if (got <= 0)
                break;
            out.append(buffer, static_cast<size_t>(got));
        }
        return out;
    }
    // Everything up to and including the first occurrence of end.
    std::string readUntil(const std::string& end, int waitMs = 5000)
    {
        std::string out;
        // The size check must come first: with out holding one byte and end two, the unsigned
        // subtraction 1 - 2 would wrap round to a huge offset.
        while (out.size() < end.size() || out.compare(out.size() - end.size(), end.size(), end) != 0) {
            // Goes byte by byte so that nothing behind end is taken from the socket. An empty
            // piece means the wait ran out or the connection closed, and the caller then gets the
            // incomplete text.
            std::string one = read(1, waitMs);
            if (one.empty())
                break;
            out += one;
        }
        return out;
    }
    // Whatever arrives within the wait.
    std::string drain(int waitMs) { return read(1 << 20, waitMs); }
    // True when the peer closed the connection within the wait.
    bool closedByPeer(int waitMs = 5000)
    {
        // A closed connection makes the socket readable and recv return 0. If a byte is still
        // waiting, recv returns 1 and the result is false, so unexpected output ahead of the close
        // is caught as well.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return false;
        char c;
        return ::recv(fd, &c, 1, 0) == 0;
    }
    // Sends a line and returns the reply up to the prompt that ends it.
    std::string command(const std::string& line)
    {
        // Stops at the first "> ", wherever it stands. Replies that hold this pair inside their
        // text, or that bring two prompts, need read with a known size or readUntil with a longer
        // end.
        send(line);
        return readUntil("> ");
    }

    int fd = -1;
};

// Gives the pointer's reference back with release() instead of delete, because the console is
// reference counted.
struct ConsoleDeleter
{
    void operator()(Console* console) const { console->release(); }
};
using ConsolePtr = std::unique_ptr<Console, ConsoleDeleter>;

// A console of its own serving a loopback port.
class NetConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        console.reset(new Console());
        int fd = listenOnLoopback(port);
        ASSERT_GE(fd, 0);
        // Once accepted, the descriptor is left to the console. The test closes one itself only
        // where the console has refused it.
        ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    }

    ConsolePtr console;
    int port = 0;
};

TEST_F(NetConsoleTest, GreetsWithPromptAndAnswersLinesByTheProtocol)
{
    Client client(port);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.read(2), "> ");

    // The reply is a std::string rather than a literal pointer because some replies contain a zero
    // byte.
    struct Case
    {
        const char* line;
        std::string reply;
    };
    // One connection runs through the whole table, so a surplus or missing byte in one case also
    // upsets the next. Note the two blank lines: "\r\n" brings a bare prompt, a lone "\n" the
    // unknown-command text. In the last case "uploadx" is taken as an upload and what is left of
    // the line is answered as a line of its own, hence two prompts.
    const Case cases[] = {
        {"version\n", "Kite 3.6\n> "},
        // The CR goes with the trimming of the pieces.
        {"version\r\n", "Kite 3.6\n> "},
        {"VERSION\n", kUnknown + "> "},
        {"\r\n", "> "},
        {"\n", kUnknown + "> "},
        {"nosuchcommand and args\n", kUnknown + "> "},
        // Every blank separates: the argument text keeps an empty piece.
        {"projection  3d\n", "Unsupported argument: ' 3d'. Supported arguments: '2d' or '3d'\n> "},
        {"fileutils bogus\n", "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing> "},
        {"texture bogus\n", "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing> "},
        {"allocator\n",
         "allocator diagnostics not available. KT_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in ktConfig> "},
        {"debugmsg\n", "Debug message is: off\n> "},
        {"director bogus\n", "> "},
        {"touch bogus\n", "> "},
        {"uploadx\n", std::string("upload: invalid args! Type 'help' for options\n") + '\0' + "> " + kUnknown + "> "},
    };
    for (const Case& c : cases) {
        client.send(c.line);
        EXPECT_EQ(client.read(c.reply.size()), c.reply) << c.line;
    }
    // Catches bytes sent after the last expected reply, which the exact-length reads would not
    // notice.
    EXPECT_EQ(client.drain(50), "");
}

TEST_F(NetConsoleTest, HelpListsEveryCommandInNameOrderWithTabs)
{
    Client client(port);
    ASSERT_EQ(client.read(2), "> ");
    // The zero byte follows the heading alone, so that part is built separately. The tabs bring
    // the descriptions to one column: "\tversion" ends at column 15 and needs three tabs to reach
    // 32, "\tallocator" ends at 17 and needs two.
    const std::string expected =
        std::string("\nAvailable commands:\n") + '\0' +
        "\tallocator\t\tDisplay allocator diagnostics for all allocators\n"
        "\tconfig\t\t\tPrint the Configuration object\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
        "\texit\t\t\tClose connection to the console\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
        "\thelp\t\t\tPrint this message\n"
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n"
        "> ";
    client.send("help\r\n");
    EXPECT_EQ(client.read(expected.size()), expected);

    // An added command joins the list in its place; a long name gets fewer tabs.
    console->addCommand({"averyveryverylongname", "long", [](int fd, const std::string& args) {
                             // The brackets make blanks at both ends of the argument text visible.
                             // The handler sends no prompt, as the console adds it after the
                             // handler returns.
                             std::string reply = "[" + args + "]";
                             ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                         }});
    std::string help = client.command("help\n");
    EXPECT_NE(help.find("\tallocator\t\tDisplay"), std::string::npos);
    // The name sorts between allocator and config. With its 21 letters it ends at column 29, so a
    // single tab reaches column 32.
    EXPECT_NE(help.find("\taveryveryverylongname\tlong\n\tconfig"), std::string::npos);
    // Of the two blanks after the name, the first separates and the second stays in the arguments.
    // The inner tab and the blank before the line end stay too, while the CR and LF are gone.
    EXPECT_EQ(client.command("averyveryverylongname  a\tb \r\n"), "[ a\tb ]> ");
}

TEST_F(NetConsoleTest, HelpTextsOfDirectorAndTouch)
{
    Client client(port);
    ASSERT_EQ(client.read(2), "> ");
    const std::string director = client.command("director -h\n");
    // The length and the first line stand in for the full text. The two extra bytes are the prompt
    // that command() includes.
    EXPECT_EQ(director.size(), 329u + 2u);
    EXPECT_EQ(director.substr(0, 31), "available director directives:\n");
    EXPECT_EQ(client.command("director help\n"), director);
    const std::string touch = client.command("touch help\n");
    EXPECT_EQ(touch, "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n"
                     "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n> ");
    EXPECT_EQ(touch.size(), 132u + 2u);
}

TEST_F(NetConsoleTest, ExitClosesOnlyThatClient)
{
    Client a(port), b(port);
    ASSERT_EQ(a.read(2), "> ");
    ASSERT_EQ(b.read(2), "> ");
    a.send("exit\n");
    // Nothing more, not even a prompt, before the close.
    EXPECT_TRUE(a.closedByPeer());
    // The second connection still gets its answer, so exit ended one client and not the console.
    EXPECT_EQ(b.command("version\n"), "Kite 3.6\n> ");
}

TEST_F(NetConsoleTest, ServesSeveralClientsAndSurvivesOnesThatVanish)
{
    // Held by pointer because growing a vector of Client would copy them, and destroying the old
    // copies would close descriptors still in use. It also lets the test drop a single client by
    // its index.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        ASSERT_EQ(clients.back()->read(2), "> ");
    }
    // One leaves without a word, another in the middle of a line.
    clients[1].reset();
    // Without a line end the console is left holding an unfinished line when this connection goes
    // away.
    clients[3]->send("vers");
    clients[3].reset();
    for (size_t i : {0u, 2u, 4u})
        EXPECT_EQ(clients[i]->command("version\n"), "Kite 3.6\n> ") << i;
    Client late(port);
    EXPECT_EQ(late.read(2), "> ");
    // A full answer here also shows that the abandoned "vers" was not put in front of a later
    // client's line.
    EXPECT_EQ(late.command("debugmsg\n"), "Debug message is: off\n> ");
}

TEST_F(NetConsoleTest, ForwardsLogLinesToEveryClientOnlyWhileOn)
{
    Client a(port), b(port);
    ASSERT_EQ(a.read(2), "> ");
    ASSERT_EQ(b.read(2), "> ");
    EXPECT_EQ(a.command("debugmsg on\n"), "> ");
    kite::log("console line %d", 7);
    // The text is 14 characters plus the line end, and no prompt follows a forwarded line, so the
    // count is given. Client b receives it as well although a switched it on: the setting belongs
    // to the console, not to a connection.
    EXPECT_EQ(a.read(15), "console line 7\n");
    EXPECT_EQ(b.read(15), "console line 7\n");
    EXPECT_EQ(b.command("debugmsg\n"), "Debug message is: on\n> ");

    EXPECT_EQ(b.command("debugmsg off\n"), "> ");
    kite::log("not forwarded");
    // A forwarded line would stand in front of this reply and break the comparison.
    EXPECT_EQ(a.command("version\n"), "Kite 3.6\n> ");
    EXPECT_EQ(a.drain(100), "");
    // No further wait is needed, because the 100 ms spent on a gave bytes for b the same time to
    // arrive.
    EXPECT_EQ(b.drain(0), "");
}

TEST_F(NetConsoleTest, StopWithClientsConnectedReturnsAndClosesThem)
{
    Client idle(port), halfLine(port), silent(port);
    ASSERT_EQ(idle.read(2), "> ");
    ASSERT_EQ(halfLine.read(2), "> ");
    ASSERT_EQ(silent.read(2), "> ");
    // The thread is now waiting for the rest of this line.
    halfLine.send("he");
    // Gives the console's thread time to pick up "he" and block on the rest. Without the pause,
    // stop() might run before that state is reached and the test would prove less.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // Stop returns rather than waiting for the rest of that line, which never comes: the bound only
    // turns a hang into a failure, with room for a busy machine.
    const auto started = std::chrono::steady_clock::now();
    console->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(idle.closedByPeer());
    EXPECT_TRUE(silent.closedByPeer());

    // Listening again serves again.
    int fd = listenOnLoopback(port);
    ASSERT_GE(fd, 0);
    // The same console takes a new descriptor once stopped. The member port was overwritten by
    // listenOnLoopback, so the next client goes to the new number.
    ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    Client again(port);
    EXPECT_EQ(again.read(2), "> ");
    EXPECT_EQ(again.command("version\n"), "Kite 3.6\n> ");
}

TEST_F(NetConsoleTest, RefusesASecondListenWhileServing)
{
    test::LogCapture logs;
    int otherPort = 0;
    int fd = listenOnLoopback(otherPort);
    ASSERT_GE(fd, 0);
    // A refused descriptor still belongs to the caller, which is why the test closes it
    // afterwards.
    EXPECT_FALSE(console->listenOnFileDescriptor(fd));
    EXPECT_TRUE(logs.contains("Console already started. 'stop' it before calling 'listen' again"));
    ::close(fd);
    // The refusal holds for both ways of listening, and the client below shows that the first port
    // goes on serving.
    EXPECT_FALSE(console->listenOnTCP(freePort()));
    Client client(port);
    EXPECT_EQ(client.read(2), "> ");
}

TEST(NetConsoleListenTest, BindsLoopbackUnlessAnotherAddressIsSet)
{
    ConsolePtr console(new Console());
    int port = freePort();
    ASSERT_TRUE(console->listenOnTCP(port));
    {
        Client local(port);
        ASSERT_TRUE(local.connected());
        EXPECT_EQ(local.read(2), "> ");
        // Another address of this machine does not reach it.
        Client other("127.0.0.2", port);
        // Linux treats the whole 127 block as loopback, so this attempt does reach the host. It is
        // turned away because the listening socket is bound to one address.
        EXPECT_FALSE(other.connected());
    }
    console->stop();

    console->setBindAddress("0.0.0.0");
    port = freePort();
    ASSERT_TRUE(console->listenOnTCP(port));
    {
        Client other("127.0.0.2", port);
        ASSERT_TRUE(other.connected());
        EXPECT_EQ(other.read(2), "> ");
    }
    // The stop matters for the checks below: a console still serving refuses every listen, and
    // they would then pass without the address being looked at.
    console->stop();

    // An address that does not parse fails instead of opening every interface.
    for (const char* bad : {"localhost", "::1", "127.0.0.300"}) {
        // A host name, an IPv6 address and a part above 255: none of them is a dotted IPv4
        // address.
        console->setBindAddress(bad);
        EXPECT_FALSE(console->listenOnTCP(freePort())) << bad;
    }
}

// Uploads land in a temporary writable folder.
class NetConsoleUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Any instance left by an earlier test is dropped before the default path changes, so the
        // uploads work with one made afterwards.
        FileUtils::destroyInstance();
        // The uploads go one level below the temporary folder. A name that climbs out with "../"
        // would then still land inside the folder, where exists() can look for it.
        FileUtilsLinux::setDefaultWritablePath(folder.path() + "up/");
        console.reset(new Console());
        int fd = listenOnLoopback(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    }
    void TearDown() override
    {
        console.reset();
        FileUtilsLinux::setDefaultWritablePath("");
        FileUtils::destroyInstance();
    }
    std::string fileText(const std::string& name)
    {
        // Binary mode and rdbuf carry zero bytes over unchanged. A file that cannot be opened
        // gives an empty string, so comparing with real content also catches a missing file.
        std::ifstream in(folder.path() + name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    bool exists(const std::string& name) { return ::access((folder.path() + name).c_str(), F_OK) == 0; }

    test::TempFolder folder;
    ConsolePtr console;
    int port = 0;
};

TEST_F(NetConsoleUploadTest, WritesTheDecodedBytes)
{
    Client client(port);
    ASSERT_EQ(client.read(2), "> ");
    // "AAE=" is the two bytes 0x00 0x01; a group cut short by the line end is dropped.
    EXPECT_EQ(client.command("upload a.txt AAE=\n"), "> ");
    // The length is passed because the text starts with a zero byte, where a plain literal would
    // end.
    EXPECT_EQ(fileText("up/a.txt"), std::string("\x00\x01", 2));
    // Padding in the middle does not end the data: "aGVsbG8gd29ybGQ=" gives "hello world", and the
    // group "QUJD" after it still adds "ABC".
    EXPECT_EQ(client.command("upload b.bin aGVsbG8gd29ybGQ=QUJD\n"), "> ");
    EXPECT_EQ(fileText("up/b.bin"), "hello worldABC");
    // "aGk=" gives "hi", and the two characters "aG" are an incomplete group. The same file held
    // 14 bytes before, so the next check also shows that an upload replaces the old content whole.
    EXPECT_EQ(client.command("upload b.bin aGk=aG\n"), "> ");
    EXPECT_EQ(fileText("up/b.bin"), "hi");
    // A file name that is a folder cannot be written.
    ASSERT_EQ(::mkdir((folder.path() + "up/sub").c_str(), 0755), 0);
    // Two prompts are expected: one after the error, and one after the unread data of the line has
    // been answered as an unknown command.
    const std::string cannot = std::string("can't create file!\n") + '\0' + "> " + kUnknown + "> ";
    client.send("upload sub AAE=\n");
    EXPECT_EQ(client.read(cannot.size()), cannot);
}

TEST_F(NetConsoleUploadTest, RefusesNamesThatLeaveTheFolder)
{
    Client client(port);
    ASSERT_EQ(client.read(2), "> ");
    const std::string refused = std::string("upload: invalid file name!\n") + '\0' + "> ";
    struct Case
    {
        const char* line;
        // What the rest of the line, taken as the next line, answers.
        std::string rest;
    };
    // Covers climbing out, an absolute path, a backslash, a colon, an empty name, the two dot
    // names and a control character. The empty name comes from the double blank; "AAE=" must not
    // slide into its place, which the check for up/AAE= confirms.
    const Case cases[] = {
        {"upload ../escape.txt AAE=\n", kUnknown + "> "},
        {"upload /tmp/abs.txt AAE=\n", kUnknown + "> "},
        {"upload sub\\x.txt AAE=\n", kUnknown + "> "},
        {"upload c:x AAE=\n", kUnknown + "> "},
        {"upload  AAE=\n", kUnknown + "> "},
        {"upload . AAE=\n", kUnknown + "> "},
        {"upload .. AAE=\n", kUnknown + "> "},
        {"upload tab\tname AAE=\n", kUnknown + "> "},
    };
    for (const Case& c : cases) {
        client.send(c.line);
        const std::string expected = refused + c.rest;
        EXPECT_EQ(client.read(expected.size()), expected) << c.line;
    }
    EXPECT_EQ(client.drain(50), "");
    EXPECT_FALSE(exists("escape.txt"));
    EXPECT_FALSE(exists("up/AAE="));

    // A link inside the folder does not carry the write out of it.
    ASSERT_EQ(::symlink((folder.path() + "outside.txt").c_str(), (folder.path() + "up/link").c_str()), 0);
    const std::string cannot = std::string("can't create file!\n") + '\0' + "> " + kUnknown + "> ";
    client.send("upload link AAE=\n");
    EXPECT_EQ(client.read(cannot.size()), cannot);
    // The link's target does not exist, so a write that followed the link would have created it
    // here.
    EXPECT_FALSE(exists("outside.txt"));
}

// The director's own console, driven frame by frame.
class NetConsoleDirectorTest : public test::HeadlessDirectorFixture
{
protected:
    // The 100 by 80 size is the one that the resolution report is compared with.
    NetConsoleDirectorTest() : HeadlessDirectorFixture("console", 100, 80) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        ASSERT_NE(director->getConsole(), nullptr);
        int fd = listenOnLoopback(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(director->getConsole()->listenOnFileDescriptor(fd));
        client = std::make_unique<Client>(port);
        ASSERT_EQ(client->read(2), "> ");
    }
    void TearDown() override
    {
        // The connection is closed while the director and its console still exist.
        client.reset();
        HeadlessDirectorFixture::TearDown();
    }
    // One turn of the main loop on the test's own thread. Work that the console has queued for the
    // main thread runs in here and not before, which lets a test check the state on both sides of
    // it.
    void frame() { director->mainLoop(); }

    // Records the touches that reach the director's dispatcher.
    struct Seen
    {
        // One of 'b', 'm' and 'e' for began, moved and ended.
        char phase;
        int id;
        float x, y;
    };
    void listenToTouches()
    {
        auto* listener = EventListenerTouchOneByOne::create();
        // Captures just the fixture pointer. The three callbacks hold copies of it, so they stay
        // valid after this function returns.
        auto record = [this](char phase, Touch* touch) {
            seen.push_back({phase, touch->getID(), touch->getLocationInView().x, touch->getLocationInView().y});
        };
        listener->onTouchBegan = [record](Touch* t, Event*) {
            record('b', t);
            // Claims the touch, so that its moves and its end are delivered to this listener as
            // well.
            return true;
        };
        listener->onTouchMoved = [record](Touch* t, Event*) { record('m', t); };
        listener->onTouchEnded = [record](Touch* t, Event*) { record('e', t); };
        // A fixed priority ties the listener to no node, which suits tests that run without a
        // scene.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
    }

    int port = 0;
    std::unique_ptr<Client> client;
    std::vector<Seen> seen;
};

TEST_F(NetConsoleDirectorTest, FpsAndProjectionTakeEffectOnTheNextFrame)
{
    EXPECT_EQ(client->command("fps\n"), "FPS is: off\n> ");
    EXPECT_EQ(client->command("fps on\n"), "> ");
    // The prompt says that the command was accepted; the director's own state changes during this
    // frame.
    frame();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(client->command("fps\n"), "FPS is: on\n> ");
    EXPECT_EQ(client->command("fps off\n"), "> ");
    frame();
    EXPECT_FALSE(director->isDisplayStats());

    EXPECT_EQ(client->command("projection\n"), "Current projection: 3d\n> ");
    EXPECT_EQ(client->command("projection 2d\n"), "> ");
    frame();
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_EQ(client->command("projection\n"), "Current projection: 2d\n> ");
}

TEST_F(NetConsoleDirectorTest, ResolutionReportsAndChangesTheDesignSize)
{
    frame();
    EXPECT_EQ(client->command("resolution\n"), "Window Size:\n\t100 x 80 (points)\n\t100 x 80 (pixels)\n"
                                               "\t100 x 80 (design resolution)\nResolution Policy: 5\n"
                                               "Visible Rect:\n\torigin: 0 x 0\n\tsize: 100 x 80\n> ");
    // The arguments are width, height and policy number; 0 comes back below as EXACT_FIT.
    EXPECT_EQ(client->command("resolution 50 40 0\n"), "> ");
    frame();
    EXPECT_EQ(view->getDesignResolutionSize(), Size(50, 40));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
    const std::string report = client->command("resolution\n");
    EXPECT_NE(report.find("\t50 x 40 (design resolution)\nResolution Policy: 0\n"), std::string::npos) << report;
}

TEST_F(NetConsoleDirectorTest, SceneGraphPrintsEveryNodeByDepthAfterTheNextFrame)
{
    Scene* scene = Scene::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    scene->addChild(a);
    a->addChild(b);
    scene->addChild(c);
    director->runWithScene(scene);
    frame();

    // The console's prompt first; the report and its own prompt come from the main thread.
    EXPECT_EQ(client->command("scenegraph\n"), "> ");
    // Nothing may arrive yet, since the tree is to be walked by the main thread during a frame.
    EXPECT_EQ(client->drain(50), "");
    frame();
    // The scene's default camera is its first child.
    ASSERT_EQ(scene->getChildren().at(0), static_cast<Node*>(scene->getDefaultCamera()));
    // The leading dashes give the depth: none for the scene, one for its children, two for b. A
    // node's children come before its next sibling, so tag 2 precedes tag 3. The total of 5 counts
    // the scene, its camera, a, b and c.
    const std::string expected = "\n <Scene | tag = -1>\n- " + scene->getDefaultCamera()->getDescription() +
                                 "\n- <Node | Tag = 1\n-- <Node | Tag = 2\n- <Node | Tag = 3\nTotal Nodes: 5\n> ";
    EXPECT_EQ(client->read(expected.size()), expected);
}

TEST_F(NetConsoleDirectorTest, TextureReportAndFlush)
{
    Image* image = new Image();
    const unsigned char pixel[4] = {255, 0, 0, 255};
    ASSERT_TRUE(image->initWithRawData(pixel, 4, 1, 1, 8, true));
    ASSERT_NE(director->getTextureCache()->addImage(image, "console-red"), nullptr);
    // Gives up the test's own reference. The report below still lists the texture, so the cache
    // does not depend on it.
    image->release();

    EXPECT_EQ(client->command("texture\n"), "> ");
    frame();
    // Lines of the report hold "=> ": the report ends at a prompt after a line end.
    const std::string report = client->readUntil("\n> ");
    // rfind with position 0 tests for a prefix. The reference count after "rc=" is left open, so a
    // change in who holds the texture does not break the test.
    EXPECT_EQ(report.rfind("\"console-red\" rc=", 0), 0u) << report;
    EXPECT_NE(report.find(" 1 x 1 @ 32 bpp => 0 KB\nTextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)"
                          "[cache memory 4 Byte]\n> "),
              std::string::npos)
        << report;

    EXPECT_EQ(client->command("texture flush\n"), "> ");
    frame();
    EXPECT_EQ(client->command("texture\n"), "> ");
    frame();
    EXPECT_EQ(client->readUntil("\n> "),
              "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)[cache memory 0 Byte]\n> ");
}

TEST_F(NetConsoleDirectorTest, ConfigAndFileUtilsReportsComeFromTheMainThread)
{
    EXPECT_EQ(client->command("config\n"), "> ");
    EXPECT_EQ(client->drain(50), "");
    frame();
    // Built from the same source after the frame, so the test fixes the transport and the prompt
    // but not the list of entries.
    const std::string config = Configuration::getInstance()->getInfo() + "> ";
    EXPECT_EQ(client->read(config.size()), config);
    EXPECT_NE(config.find("kite.version"), std::string::npos);

    test::TempFolder found;
    const std::string foundFile = found.write("hd/found.txt", "x");
    FileUtils* fileUtils = FileUtils::getInstance();
    fileUtils->setSearchPaths({"/console/one/", found.path()});
    fileUtils->setSearchResolutionsOrder({"hd/"});
    // This lookup does more than check the path: it fills the cache entry that the report must
    // show at its end. The first search path does not hold the file, so the lookup passes on to
    // the second.
    ASSERT_EQ(fileUtils->fullPathForFilename("found.txt"), foundFile);
    // Each list keeps its empty default entry last.
    ASSERT_EQ(fileUtils->getSearchPaths().size(), 3u);
    ASSERT_EQ(fileUtils->getSearchResolutionsOrder().size(), 2u);
    EXPECT_EQ(client->command("fileutils\n"), "> ");
    frame();
    // The empty default entry of each list prints as a blank line, which accounts for the runs of
    // line ends after the paths and after "hd/".
    const std::string expected = "\nSearch Paths:\n/console/one/\n" + found.path() +
                                 "\n\n\nResolution Order:\nhd/\n\n\nWriteble Path:\n" + fileUtils->getWritablePath() +
                                 "\n\nFull Path Cache:\nfound.txt -> " + foundFile + "\n> ";
    EXPECT_EQ(client->read(expected.size()), expected);
}

TEST_F(NetConsoleDirectorTest, TapGivesOneBeganAndOneEndedWithOneId)
{
    listenToTouches();
    // Learns which number comes first after this seed, then seeds again. If the tap drew its touch
    // id from rand(), the sequence would have moved on and the last check would fail.
    srand(4242);
    const int expectedNext = rand();
    srand(4242);

    EXPECT_EQ(client->command("touch tap 10 20\n"), "> ");
    frame();
    // Both ends of the tap come in the same frame.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, 'b');
    EXPECT_EQ(seen[1].phase, 'e');
    EXPECT_EQ(seen[0].id, seen[1].id);
    EXPECT_FLOAT_EQ(seen[0].x, 10.f);
    EXPECT_FLOAT_EQ(seen[0].y, 20.f);
    EXPECT_FLOAT_EQ(seen[1].x, 10.f);
    EXPECT_FLOAT_EQ(seen[1].y, 20.f);
    // The process-wide generator was left alone.
    EXPECT_EQ(rand(), expectedNext);
}

TEST_F(NetConsoleDirectorTest, SwipeMovesOneUnitAtATimeAlongTheLine)
{
    listenToTouches();
    EXPECT_EQ(client->command("touch swipe 0 0 10 0\n"), "> ");
    frame();
    // Ten units give ten steps: the began event at 0, nine moves at 1 to 9 and the ended event at
    // 10.
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front().phase, 'b');
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(seen[i].phase, 'm');
        EXPECT_FLOAT_EQ(seen[i].x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(seen[i].y, 0.f);
    }
    EXPECT_EQ(seen.back().phase, 'e');
    EXPECT_FLOAT_EQ(seen.back().x, 10.f);

    // A slanted swipe stays between its end points, on the line, and the major axis decides the count.
    seen.clear();
    EXPECT_EQ(client->command("touch swipe 0 40 10 31\n"), "> ");
    frame();
    // The line runs 10 across and 9 down, so x sets ten steps and y drops 0.9 in each; the fifth
    // move is at (5, 35.5).
    ASSERT_EQ(seen.size(), 11u);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_FLOAT_EQ(seen[i].x, static_cast<float>(i));
        EXPECT_NEAR(seen[i].y, 40.f - 0.9f * i, 1e-4) << i;
    }
    seen.clear();
    EXPECT_EQ(client->command("touch swipe 5 0 0 20\n"), "> ");
    frame();
    // Here y is the longer axis with 20 steps, and x falls by 0.25 in each; the fourth move is at
    // (4, 4).
    ASSERT_EQ(seen.size(), 21u);
    for (int i = 1; i <= 19; ++i) {
        EXPECT_NEAR(seen[i].x, 5.f - 0.25f * i, 1e-4) << i;
        EXPECT_FLOAT_EQ(seen[i].y, static_cast<float>(i));
    }
    EXPECT_EQ(seen.back().phase, 'e');
}

TEST_F(NetConsoleDirectorTest, TouchRefusesArgumentsThatAreNotWholeNumbers)
{
    listenToTouches();
    // Covers missing and surplus numbers, trailing letters, the empty piece left by a double
    // blank, infinity, not-a-number, and a finite value that is too large. The refusal comes at
    // once, without a frame.
    for (const char* line :
         {"touch tap 10\n", "touch tap 1e1 2x\n", "touch tap 1 2 3\n", "touch tap  1 2\n", "touch swipe 0 0 1\n",
          "touch tap inf 0\n", "touch tap nan 0\n", "touch swipe 0 0 1e30 0\n"}) {
        EXPECT_EQ(client->command(line), "touch: invalid arguments.\n> ") << line;
    }
    EXPECT_EQ(client->command("touch tap 1e1 2.5\n"), "> ");
    frame();
    // Just the two events of the accepted tap, so none of the refused lines left a touch behind.
    // Exponents and fractions are accepted: 1e1 is read as 10.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0].x, 10.f);
    EXPECT_FLOAT_EQ(seen[0].y, 2.5f);
}

TEST_F(NetConsoleDirectorTest, DirectorCommandsReachAPausedOrStoppedDirector)
{
    EXPECT_EQ(client->command("director pause\n"), "> ");
    frame();
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(client->command("director resume\n"), "> ");
    frame();
    EXPECT_FALSE(director->isPaused());

    EXPECT_EQ(client->command("director stop\n"), "> ");
    frame();
    // Read after the frame that carried out the stop. A stopped director draws nothing, so one
    // more frame must leave the count alone.
    const unsigned int frames = director->getTotalFrames();
    frame();
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(client->command("director start\n"), "> ");
    // The stopped director still runs queued work in its main loop; otherwise the start command
    // could not reach it.
    frame();
    EXPECT_GT(director->getTotalFrames(), frames);
}

TEST_F(NetConsoleDirectorTest, WorkQueuedForAGoneClientIsNotSentToItsSocket)
{
    Client other(port);
    ASSERT_EQ(other.read(2), "> ");
    // The report is now queued for this client, and no frame runs until the client has gone and
    // another has connected.
    EXPECT_EQ(client->command("scenegraph\n"), "> ");
    client->send("exit\n");
    // Waiting for the close makes sure that the descriptor is free before the next client connects
    // and may be given the same number.
    EXPECT_TRUE(client->closedByPeer());
    // The freed descriptor number may now be another client's.
    Client next(port);
    ASSERT_EQ(next.read(2), "> ");
    frame();
    EXPECT_EQ(next.drain(100), "");
    EXPECT_EQ(other.drain(0), "");
}

} // namespace
