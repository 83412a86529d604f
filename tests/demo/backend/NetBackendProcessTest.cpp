/*
 * Follows the backend as a process: how it starts on ports of its own, what it writes for the
 * client, and how it ends when stopped, destroyed or orphaned. Each test starts its own processes
 * and asserts that they run before it reads their ports. server.xml is read back into Endpoint
 * values and compared whole. Ends are confirmed from outside, by probing ports, files and process
 * ids, with polling where the test has no child process to wait for.
 */
#include <gtest/gtest.h>

#include "demo/backend/LoopbackClients.h"
#include "support/BackendProcess.h"

#include <tinyxml2.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::RawConnection;

namespace {

// Holds the port as text, just as the XML attribute does, so values compare without any parsing.
struct Endpoint
{
    std::string url, port, dir;
    bool operator==(const Endpoint& o) const { return url == o.url && port == o.port && dir == o.dir; }
};

// Lets GoogleTest print readable endpoints when a comparison fails. It has to be in the same
// namespace as Endpoint to be found.
std::ostream& operator<<(std::ostream& out, const Endpoint& e)
{
    return out << "{" << e.url << ", " << e.port << ", " << e.dir << "}";
}

// Maps each child of the "server" element to its endpoint, keyed by element name. If a name came
// twice the later one would win. A file that cannot be loaded gives an empty map.
std::map<std::string, Endpoint> readServerXml(const std::string& path)
{
    std::map<std::string, Endpoint> endpoints;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS || !document.FirstChildElement("server"))
        return endpoints;
    for (auto* e = document.FirstChildElement("server")->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const auto attribute = [e](const char* name) {
            // The "?" marks a missing attribute and keeps it apart from an empty one, which is a
            // valid value: the "host" entry has an empty dir.
            return std::string(e->Attribute(name) ? e->Attribute(name) : "?");
        };
        endpoints[e->Name()] = {attribute("url"), attribute("port"), attribute("dir")};
        // The name is not part of Endpoint, so it is only required to be there.
        EXPECT_NE(attribute("name"), "?") << e->Name();
    }
    return endpoints;
}

bool refusesConnections(int port)
{
    RawConnection connection(port);
    return !connection.connected();
}

// Tests the condition before the clock, so something already true returns at once and there is one
// more look after the last sleep. The steady clock keeps the limit right if the system time is
// changed.
bool waitUntil(const std::function<bool()>& done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Two backends run at once, each on ports of its own, and each server.xml points the client at
// its own backend: every endpoint of the update server and the platform on its HTTP port, the
// game host on its game port.
TEST(NetBackendProcessTest, BackendsSideBySideGetPortsOfTheirOwn)
{
    BackendProcess first;
    BackendProcess second;
    ASSERT_TRUE(first.running()) << first.error();
    ASSERT_TRUE(second.running()) << second.error();
    // A set drops duplicates, so any port shared between the two processes or between two services
    // makes the size smaller than four.
    const std::set<int> ports = {first.httpPort(), first.gamePort(), second.httpPort(), second.gamePort()};
    EXPECT_EQ(ports.size(), 4u);
    EXPECT_EQ(first.httpsPort(), 0);

    for (const BackendProcess* backend : {&first, &second}) {
        const std::string http = std::to_string(backend->httpPort());
        // "plat" carries port and path inside its url as well as in the separate attributes, while
        // the others have the bare host there.
        const std::map<std::string, Endpoint> expected = {
            {"host", {"127.0.0.1", std::to_string(backend->gamePort()), ""}},
            {"svrlist", {"http://127.0.0.1", http, "/update/"}},
            {"assets", {"http://127.0.0.1", http, "/patches/"}},
            {"vision", {"http://127.0.0.1", http, "/update/"}},
            {"plat", {"http://127.0.0.1:" + http + "/plat/", http, "/"}},
        };
        EXPECT_EQ(readServerXml(backend->serverXml()), expected);
        RawConnection game(backend->gamePort());
        EXPECT_TRUE(game.connected());
    }
}

TEST(NetBackendProcessTest, WithTlsServerXmlNamesTheHttpsPortAndTheCaFileIsWritten)
{
    // The options are given by position, and the second one is tls.
    BackendProcess backend(BackendOptions{"", true, "", ""});
    ASSERT_TRUE(backend.running()) << backend.error();
    ASSERT_GT(backend.httpsPort(), 0);
    const std::string https = std::to_string(backend.httpsPort());
    const auto endpoints = readServerXml(backend.serverXml());
    EXPECT_EQ(endpoints.at("svrlist"), (Endpoint{"https://127.0.0.1", https, "/update/"}));
    EXPECT_EQ(endpoints.at("plat"), (Endpoint{"https://127.0.0.1:" + https + "/plat/", https, "/"}));
    // Reading the first line is enough to show that the file exists and starts as a PEM
    // certificate.
    std::ifstream ca(backend.caFile());
    std::string first;
    std::getline(ca, first);
    EXPECT_EQ(first, "-----BEGIN CERTIFICATE-----");
}

TEST(NetBackendProcessTest, StopEndsItCleanlyAndFreesItsPorts)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    // Both ports are kept from before the stop, to be probed once the process has gone.
    const int game = backend.gamePort();
    const int http = backend.httpPort();
    const int status = backend.stop();
    // The status is in the form waitpid gives. WIFEXITED tells an ordinary exit from death by a
    // signal, and the exit code has to be 0 as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(backend.running());
    EXPECT_FALSE(std::filesystem::exists(backend.portFile()));
    EXPECT_TRUE(refusesConnections(game));
    EXPECT_TRUE(refusesConnections(http));
    // With the process already stopped there is nothing left to end, and a second call answers -1.
    EXPECT_EQ(backend.stop(), -1);
}

TEST(NetBackendProcessTest, TheDestructorStopsIt)
{
    // Declared outside the block so that both values outlive the backend object.
    pid_t pid = 0;
    int game = 0;
    {
        BackendProcess backend;
        ASSERT_TRUE(backend.running()) << backend.error();
        pid = backend.pid();
        game = backend.gamePort();
    }
    // Reaped: the process id no longer names anything of ours.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(refusesConnections(game));
}

// A test process that dies without running a destructor leaves no backend behind.
TEST(NetBackendProcessTest, ItEndsWhenTheProcessThatStartedItDies)
{
    // The forked child has its own copy of memory, so the folder and the port have to come back
    // through a pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto* backend = new BackendProcess(); // never deleted: this process dies as a crash would
        // Two parts split by the first newline: folder and port on success, or "failed" and the
        // error text.
        const std::string report = backend->running() ? backend->folder() + "\n" + std::to_string(backend->gamePort())
                                                      : "failed\n" + backend->error();
        if (write(pipeFds[1], report.data(), report.size()) < 0)
            _exit(2);
        // _exit skips destructors and exit handlers, so the backend gets no orderly stop from the
        // process that started it.
        _exit(0);
    }
    // The parent must give up its own copy of the write end, or the read loop below would never
    // see the end of the data.
    close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // Once this returns the child is certainly dead, and what follows observes a backend without
    // its starter.
    waitpid(child, &status, 0);
    const std::string folder = report.substr(0, report.find('\n'));
    const std::string rest = report.substr(report.find('\n') + 1);
    // Comes before std::stoi, which would throw on an error text.
    ASSERT_NE(folder, "failed") << rest;
    const int game = std::stoi(rest);

    // It ends as when stopped: the port file goes and the ports close.
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(folder + "ports.json"); }, 20));
    EXPECT_TRUE(waitUntil([&] { return refusesConnections(game); }, 20));
    // No destructor ran in the child, so the folder it left is removed here.
    std::filesystem::remove_all(folder);
}

TEST(NetBackendProcessTest, AStartThatFailsSaysWhy)
{
    struct Case
    {
        BackendOptions options;
        std::string because;
    };
    // The first case mixes a fault name that is not complained about with an unknown one, and the
    // message has to name the unknown one. The second points at a content folder that is not
    // there.
    const Case cases[] = {
        {{"", false, "split,bogus", ""}, "unknown fault 'bogus'"},
        {{"/nonexistent/kite-content", false, "", ""}, "does not exist"},
    };
    for (const Case& c : cases) {
        BackendProcess backend(c.options);
        EXPECT_FALSE(backend.running()) << c.because;
        EXPECT_NE(backend.error().find(c.because), std::string::npos) << backend.error();
    }
}

} // namespace
