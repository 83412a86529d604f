#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace kite::test {

// How to run the demo backend.
struct BackendOptions
{
    std::string contentDir; // backend.json and patches/; empty: the demo's own (demo/server)
    bool tls = false;       // also serve HTTPS, with a CA file made at start
    std::string faults;     // a fault list as --faults takes it, e.g. "split=1,drop@2"
    std::string login;      // "accept", "reject", or empty for what backend.json says
    double idleSeconds = 0; // how long a game connection may stay silent before a login; 0: the default
    std::string host{};     // the IPv4 address to serve on; empty: 127.0.0.1
};

// The demo's own backend with a fault list.
inline BackendOptions withFaults(const std::string& faults)
{
    BackendOptions options;
    options.faults = faults;
    return options;
}

// The demo backend (python3 -m demo.backend) as a child process with a run folder of its own:
// started by the constructor, ready once its port file is written, stopped by stop() or the
// destructor, and ended by the system if this process dies first.
class BackendProcess
{
public:
    explicit BackendProcess(const BackendOptions& options = BackendOptions());
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // Serving; otherwise error() says why not.
    bool running() const { return _pid > 0; }
    const std::string& error() const { return _error; }

    pid_t pid() const { return _pid; }
    int httpPort() const { return _httpPort; }
    int httpsPort() const { return _httpsPort; } // 0 without TLS
    int gamePort() const { return _gamePort; }
    const std::string& host() const { return _host; }
    std::string httpUrl() const;  // http://host:port
    std::string httpsUrl() const; // https://host:port

    // The run folder: the port file, server.xml, the CA file, the journal, the backend's stderr.
    const std::string& folder() const { return _folder.path(); }
    std::string portFile() const { return folder() + "ports.json"; }
    std::string serverXml() const { return folder() + "server.xml"; }
    std::string caFile() const { return folder() + "ca.pem"; }
    std::string stderrText() const;

    // The journal's lines (one JSON object each), and a wait for a line holding every piece of
    // text given (up to `seconds`; the backend records some things just after answering them).
    std::vector<std::string> journal() const;
    bool waitForJournal(const std::vector<std::string>& pieces, double seconds = 10) const;

    // Ends the backend (SIGTERM, then SIGKILL when it does not end within 10 s); returns its exit
    // status as waitpid gives it, or -1 when it was not running.
    int stop();

private:
    void start(const BackendOptions& options);
    bool readPortFile();

    TempFolder _folder;
    std::string _host = "127.0.0.1";
    pid_t _pid = -1;
    std::string _error;
    int _httpPort = 0;
    int _httpsPort = 0;
    int _gamePort = 0;
};

} // namespace kite::test
