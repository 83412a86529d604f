#pragma once

#include <sys/select.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Ref.h"

namespace kite {

// A line-oriented debugging service on a TCP port: one thread serves every client with select,
// and whatever touches the engine is handed to the main thread through the scheduler.
// Everything but log() belongs to the main thread.
class Console : public Ref
{
public:
    struct Command
    {
        std::string name;
        std::string help;
        // The client's socket and the argument text; runs on the console's thread.
        std::function<void(int, const std::string&)> callback;
    };

    Console();
    ~Console() override;

    bool listenOnTCP(int port);
    // Serves clients accepted on an already listening socket, which the console then owns.
    bool listenOnFileDescriptor(int socket);
    void stop();

    void addCommand(const Command& cmd);
    // Queues text for the clients while forwarding is on. Any thread.
    void log(const char* text);
    // The address the next listenOnTCP binds; 127.0.0.1 until set, empty means every interface.
    void setBindAddress(const std::string& address);

    // Main thread, on every tick of the director's main loop, paused or stopped included: runs
    // the queued director commands (the scheduler's queue is idle while the director is paused,
    // so resume and start could never arrive through it) and takes a fresh copy of the engine
    // facts that replies read on the console's thread, which never reads the engine itself.
    void tick();

    // What the main thread shares with the console's thread (defined with the console).
    struct Link;

private:
    void loop();
    void acceptClient();
    void dropClient(int fd);
    bool parseCommand(int fd);
    bool isDropPending(int fd) const;
    void forwardDebugStrings();
    // Queues fn for the main thread; false when there is no scheduler to take it.
    bool runOnMainThread(const std::function<void()>& fn);
    // Queues fn for the next tick().
    void runOnNextTick(const std::function<void()>& fn);
    void refreshEngineState();

    void createCommands();
    void commandHelp(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTexture(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd);
    void commandConfig(int fd, const std::string& args);

    int _listenSocket = -1;
    int _maxSocket = -1;
    std::vector<int> _clientSockets;
    std::thread _thread;
    fd_set _readSet;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
    intptr_t _touchId = 0;
    std::string _bindAddress = "127.0.0.1";

    // Scripts may add commands while clients are served.
    mutable std::mutex _commandsMutex;
    // Clients that asked to leave; closed after the pass over the ready sockets.
    std::vector<int> _pendingDrops;
    // Simulated touch ids come from here, leaving the process-wide generator alone.
    std::minstd_rand _touchRandom;
    std::shared_ptr<Link> _link;
    // Main thread: the service thread was started and not yet stopped.
    bool _serving = false;
};

} // namespace kite
