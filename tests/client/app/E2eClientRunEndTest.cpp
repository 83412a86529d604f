#include <gtest/gtest.h>

#include "client/app/ClientRun.h"
#include "support/TempFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using kite::test::readText;
using kite::test::TempFolder;

namespace {

// A game that hears the run's end: each time, it says so and whether its scene still runs. It says
// "ready" at its third frame, and then ends the run itself, or fails, when asked to.
const char kMainLua[] = R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
scene:addChild(kt.Node:create())
director:runWithScene(scene)
local heard = 0
local listener = kt.EventListenerCustom:create("kite_run_end", function()
    heard = heard + 1
    local running = kt.Director:getInstance():getRunningScene()
    local state = running == scene and scene:getChildrenCount() > 0 and "the game's scene runs" or "no scene"
    io.stdout:write("run end " .. heard .. ": " .. state .. "\n")
    io.stdout:flush()
end)
director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 then
        io.stdout:write("ready\n")
        io.stdout:flush()
        local way = os.getenv("KITE_TEST_END")
        if way == "script" then director:endToLua() end
        if way == "error" then error("the game failed on purpose") end
    end
end, 0, false)
)";

// A virtual X server of the test's own, on the first free display.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // Made before fork: after it, the child only calls what is safe there.
        const std::string fd = std::to_string(fds[1]);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (devNull >= 0)
            close(devNull);
        // Xvfb writes the display's number once it serves it; one that never does is given up on.
        std::string number;
        char c = 0;
        pollfd ready = {fds[0], POLLIN, 0};
        while (_pid > 0 && poll(&ready, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            _name = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    // ":N", or empty when no server started.
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};

// Asks every shown top-level window named `title` to close, as a window manager does when its close
// button is clicked; false when none is shown.
bool closeWindows(const std::string& display, const std::string& title)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int closed = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable ||
                !XFetchName(x, children[i], &name) || !name)
                continue;
            const bool match = title == name;
            XFree(name);
            if (!match)
                continue;
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            if (XSendEvent(x, children[i], False, NoEventMask, &event))
                ++closed;
        }
        XFree(children);
    }
    XFlush(x);
    XCloseDisplay(x);
    return closed > 0;
}

enum class Way
{
    Frames,    // the frame count runs out
    Script,    // the game calls endToLua
    Close,     // the window's close button
    Interrupt, // Ctrl-C in the terminal the window was started from
    Error,     // a script error, which stops a headless run
};

struct Case
{
    const char* name;
    Way way;
    bool window;
    int status; // the exit status expected
};

// What a run left.
struct Ended
{
    int status = -1; // the exit status, -1 when killed or cut short
    int signal = 0;  // the signal that killed it
    std::string out;
    std::string err;
};

class E2eClientRunEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_display = new VirtualDisplay(); }
    static void TearDownTestSuite()
    {
        delete s_display;
        s_display = nullptr;
    }

    // Runs the client on the game above and ends its run the given way; runs that do not end
    // within a minute are killed.
    Ended run(const Case& c)
    {
        folder.write("bundle/server.xml", "<server/>\n");
        folder.write("bundle/src/main.lua", kMainLua);
        const std::string outFile = folder.path() + "out.txt";
        const std::string errFile = folder.path() + "err.txt";
        std::vector<std::string> args = {
            KITE_CLIENT_PATH,          "--size", "64x48", "--bundle", folder.path() + "bundle", "--writable",
            folder.path() + "writable"};
        if (!c.window)
            args.push_back("--headless");
        if (c.way == Way::Frames)
            args.insert(args.end(), {"--frames", "10"});

        // Made before fork: after it, the child only calls what is safe there. The GL driver
        // leaves allocations at exit that a leak checker cannot name.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "ASAN_OPTIONS" && name != "KITE_TEST_END" &&
                (!c.window || (name != "DISPLAY" && name != "SDL_VIDEODRIVER")))
                environment.push_back(entry);
        }
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back("ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
                              "detect_leaks=0");
        environment.push_back(std::string("KITE_TEST_END=") + (c.way == Way::Script  ? "script"
                                                               : c.way == Way::Error ? "error"
                                                                                     : ""));
        if (c.window) {
            environment.push_back("DISPLAY=" + s_display->name());
            environment.push_back("SDL_VIDEODRIVER=x11");
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // Emptied before the run starts: nothing of the previous run may be read as this one's.
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || err < 0) {
            ADD_FAILURE() << "cannot open the run's output files";
            return Ended();
        }
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out);
        close(err);
        Ended ended;
        if (pid < 0)
            return ended;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool asked = c.way != Way::Close && c.way != Way::Interrupt;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << c.name << ": the run did not end within a minute";
                break;
            }
            if (!asked && readText(outFile).find("ready\n") != std::string::npos) {
                if (c.way == Way::Interrupt)
                    asked = kill(pid, SIGINT) == 0;
                else
                    asked = closeWindows(s_display->name(), "Kite");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        ended.out = readText(outFile);
        ended.err = readText(errFile);
        return ended;
    }

    TempFolder folder;
    static VirtualDisplay* s_display;
};

VirtualDisplay* E2eClientRunEndTest::s_display = nullptr;

// However a run ends, the game hears it once, while its scene still runs, and the client then
// ends cleanly: exit status 0, nothing read after it was freed (the sanitizer build reports any).
TEST_F(E2eClientRunEndTest, EveryWayARunEndsIsHeardOnceWhileTheGameStillRuns)
{
    ASSERT_FALSE(s_display->name().empty()) << "Xvfb did not start";
    const Case cases[] = {
        {"headless, frame count", Way::Frames, false, 0},   {"headless, the game's end", Way::Script, false, 0},
        {"headless, a script error", Way::Error, false, 1}, {"window, frame count", Way::Frames, true, 0},
        {"window, the game's end", Way::Script, true, 0},   {"window, closed", Way::Close, true, 0},
        {"window, interrupted", Way::Interrupt, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = run(c);
        EXPECT_EQ(ended.status, c.status) << "signal " << ended.signal << "\n" << ended.err;
        EXPECT_NE(ended.out.find("run end 1: the game's scene runs\n"), std::string::npos) << ended.out;
        EXPECT_EQ(ended.out.find("run end 2"), std::string::npos) << ended.out;
        if (c.way != Way::Frames) {
            EXPECT_NE(ended.out.find("ready\n"), std::string::npos) << ended.out;
        }
        for (const char* report : {"AddressSanitizer", "runtime error", "corrupted"})
            EXPECT_EQ(ended.err.find(report), std::string::npos) << ended.err;
        if (c.way == Way::Error) {
            EXPECT_NE(ended.err.find("the game failed on purpose"), std::string::npos) << ended.err;
        } else {
            EXPECT_EQ(ended.err.find("stack traceback"), std::string::npos) << ended.err;
        }
    }
}

} // namespace
