/*
 * Runs the demo server as a child process for a test and reads back what it leaves in the run
 * folder. start() builds the arguments, forks, and polls until the port file appears;
 * readPortFile() then fills in the port numbers. _pid ties the steps together: it is positive from
 * the fork until the child has been reaped, and goes back to -1 then, so a later stop() does
 * nothing. A failed start throws nothing: it leaves a text in _error and no positive _pid.
 */
#include "support/BackendProcess.h"

#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kite::test {

namespace {

// The interpreter is slow to start on a busy machine and TLS makes certificates first.
constexpr auto kStartTimeout = std::chrono::seconds(90);
// A backstop: the backend also ends with this process.
constexpr const char* kLifetimeSeconds = "1800";

// A file that cannot be opened reads as empty text, so the error messages built from it need no
// check of their own.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void closeInheritedFiles()
{
    // Descriptors 0 to 2 stay, as dup2 has just set them up. Where the kernel lacks close_range,
    // the loop does the same for descriptors up to 1023.
    if (close_range(3, ~0U, 0) == 0)
        return;
    for (int fd = 3; fd < 1024; ++fd)
        close(fd);
}

} // namespace

BackendProcess::BackendProcess(const BackendOptions& options)
{
    if (_folder.path().empty())
        _error = "no temporary folder";
    else
        start(options);
}

BackendProcess::~BackendProcess()
{
    stop();
}

std::string BackendProcess::httpUrl() const
{
    return "http://" + _host + ":" + std::to_string(_httpPort);
}

std::string BackendProcess::httpsUrl() const
{
    return "https://" + _host + ":" + std::to_string(_httpsPort);
}

std::string BackendProcess::stderrText() const
{
    return readFile(folder() + "stderr.txt");
}

void BackendProcess::start(const BackendOptions& options)
{
    const std::string content = options.contentDir.empty() ? KITE_SOURCE_DIR "/demo/server" : options.contentDir;
    std::vector<std::string> args = {KITE_PYTHON, "-B",          "-m",       "demo.backend", "--dir",
                                     content,     "--port-file", portFile(), "--lifetime",   kLifetimeSeconds};
    if (options.tls)
        args.push_back("--tls");
    if (!options.faults.empty())
        args.insert(args.end(), {"--faults", options.faults});
    if (!options.login.empty())
        args.insert(args.end(), {"--login", options.login});
    if (options.idleSeconds > 0)
        args.insert(args.end(), {"--idle-seconds", std::to_string(options.idleSeconds)});
    if (!options.host.empty()) {
        _host = options.host;
        args.insert(args.end(), {"--host", options.host});
    }
    // The pointers lead into the strings of args, which must not change from here on; execv finds
    // the end by the null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    const int err = open((folder() + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (err < 0 || null < 0) {
        _error = "cannot open the backend's output files";
        if (err >= 0)
            close(err);
        if (null >= 0)
            close(null);
        return;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Ended with us, even when we die without running a destructor.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent id reveals that.
        if (getppid() != parent)
            _exit(127);
        // The copies made by dup2 do not carry close-on-exec, so they survive execv while the
        // originals do not.
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        closeInheritedFiles();
        // python -m looks for the module from the working directory.
        if (chdir(KITE_SOURCE_DIR) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(err);
    close(null);
    if (pid < 0) {
        _error = "fork failed";
        return;
    }
    _pid = pid;

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // An early end is noticed here instead of after the whole time-out. The status is the raw
        // wait status: a child that left with _exit(127) shows as 127 * 256 = 32512.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            _error = "the backend ended with status " + std::to_string(status) + ": " + stderrText();
            return;
        }
        if (access(portFile().c_str(), F_OK) == 0) {
            if (!readPortFile()) {
                stop();
                _error = "unreadable port file: " + readFile(portFile());
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    _error = "the backend wrote no port file in time: " + stderrText();
}

bool BackendProcess::readPortFile()
{
    rapidjson::Document ports;
    ports.Parse(readFile(portFile()).c_str());
    if (ports.HasParseError() || !ports.IsObject())
        return false;
    // A missing or non-integer entry counts as 0, which is also how the HTTPS port comes out
    // without TLS.
    auto port = [&ports](const char* name) {
        auto it = ports.FindMember(name);
        return it != ports.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
    };
    _httpPort = port("http");
    _httpsPort = port("https");
    _gamePort = port("game");
    // HTTPS is optional, so its port is not checked. exec keeps the process id, so the pid in the
    // file must be that of the forked child.
    return _httpPort > 0 && _gamePort > 0 && port("pid") == _pid;
}

std::vector<std::string> BackendProcess::journal() const
{
    std::vector<std::string> lines;
    std::ifstream in(folder() + "journal.jsonl");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Rereads the whole journal each round, and at least once even when seconds is 0. One line must
// hold all the pieces; pieces spread over several lines do not match.
bool BackendProcess::waitForJournal(const std::vector<std::string>& pieces, double seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        for (const std::string& line : journal()) {
            bool all = true;
            for (const std::string& piece : pieces)
                all = all && line.find(piece) != std::string::npos;
            if (all)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int BackendProcess::stop()
{
    if (_pid <= 0)
        return -1;
    int status = 0;
    kill(_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // 0 means the child still runs; any other result ends the wait.
    while (waitpid(_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(_pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends soon and reaps the child.
            waitpid(_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _pid = -1;
    return status;
}

} // namespace kite::test
