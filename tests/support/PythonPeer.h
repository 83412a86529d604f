#pragma once

#include <cstdio>
#include <string>

namespace kite::test {

// A peer written in Python (the system's python3), run for the life of this object: the script
// prints "port N" once it listens on 127.0.0.1, and after that whatever lines the caller reads.
// A script that cannot run prints something else first: port() stays 0 and firstLine() says it.
class PythonPeer
{
public:
    explicit PythonPeer(const std::string& script)
    {
        const std::string command = std::string(KITE_PYTHON) + " -B -c \"$(cat <<'EOF'\n" + script + "\nEOF\n)\"";
        _pipe = popen(command.c_str(), "r");
        _firstLine = line();
        if (_firstLine.rfind("port ", 0) == 0)
            _port = std::stoi(_firstLine.substr(5));
    }
    ~PythonPeer()
    {
        if (_pipe)
            pclose(_pipe);
    }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    int port() const { return _port; }
    const std::string& firstLine() const { return _firstLine; }
    // The next line the script prints, without its newline; empty once it has ended.
    std::string line()
    {
        char text[256] = {0};
        if (!_pipe || !fgets(text, sizeof text, _pipe))
            return "";
        std::string read = text;
        if (!read.empty() && read.back() == '\n')
            read.pop_back();
        return read;
    }

private:
    FILE* _pipe = nullptr;
    int _port = 0;
    std::string _firstLine;
};

// A server script on the python3-websockets library. `handler` is the body of
// `async def handle(ws, path=None)`, indented by four spaces; it sets `done` once its connection
// is over, which ends the server, as does `seconds` passing. `serveOptions` are more keyword
// arguments of websockets.serve. Without the library the script prints "missing" and ends.
inline std::string webSocketServerScript(const std::string& handler, const std::string& serveOptions, int seconds)
{
    return "import asyncio, sys\n"
           "try:\n"
           "    import websockets\n"
           "except ImportError:\n"
           "    print('missing', flush=True)\n"
           "    sys.exit(0)\n"
           "async def handle(ws, path=None):\n" +
           handler +
           "async def main():\n"
           "    global done\n"
           "    done = asyncio.Event()\n"
           "    async with websockets.serve(handle, '127.0.0.1', 0, subprotocols=['default-protocol']" +
           serveOptions +
           ") as server:\n"
           "        print('port', server.sockets[0].getsockname()[1], flush=True)\n"
           "        await asyncio.wait_for(done.wait(), " +
           std::to_string(seconds) +
           ")\n"
           "asyncio.run(main())\n";
}

// Why a peer started from webSocketServerScript has no port, in words.
inline std::string webSocketServerFailure(const PythonPeer& peer)
{
    if (peer.firstLine() == "missing")
        return "python3-websockets is not installed (scripts/deps.sh installs it)";
    return "the server did not start: " + peer.firstLine();
}

} // namespace kite::test
