/*
 * Serves text commands to TCP clients from one thread that waits in select, reads a line, looks
 * its first word up in a table and calls the callback found there. Work on the engine is queued
 * for the main thread, on the scheduler or for the next tick(). Both threads meet in Link, whose
 * mutex guards the open client sockets, the queued work, the retained scheduler and a copy of
 * engine facts. Engine log lines go the other way, through a log sink into a queue that the
 * service thread sends to its clients.
 */
#include "runtime/Console.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "runtime/ConsoleLink.h"
#include "runtime/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"

namespace kite {

namespace {

const char kPrompt[] = "> ";
// Fixed replies go out with their terminating NUL.
const char kUnknownCommand[] = "Unknown command. Type 'help' for options\n";
const char kUploadInvalidArgs[] = "upload: invalid args! Type 'help' for options\n";
const char kUnknownError[] = "Unknown error!\n";

constexpr int kLineBufferSize = 512;
constexpr int kFormatBufferSize = 16386;

// Consoles that are serving receive every engine log line.
std::mutex s_servingMutex;
std::vector<Console*> s_serving;

// Runs on the thread that logged. The mutex is held for the whole walk, so a console cannot leave
// the list while its log() is being called.
void forwardLogLine(const char* line)
{
    std::lock_guard<std::mutex> lock(s_servingMutex);
    for (Console* console : s_serving)
        console->log(line);
}

void startForwarding(Console* console)
{
    {
        std::lock_guard<std::mutex> lock(s_servingMutex);
        if (std::find(s_serving.begin(), s_serving.end(), console) == s_serving.end())
            s_serving.push_back(console);
    }
    detail::setLogSink(forwardLogLine);
}

// Once this returns, no engine log line can reach the console. The sink is shared, so it is
// removed only with the last serving console.
void stopForwarding(Console* console)
{
    bool none = false;
    {
        std::lock_guard<std::mutex> lock(s_servingMutex);
        s_serving.erase(std::remove(s_serving.begin(), s_serving.end(), console), s_serving.end());
        none = s_serving.empty();
    }
    if (none)
        detail::removeLogSink(forwardLogLine);
}

void sendWithNul(int fd, const char* text)
{
    console_detail::sendAll(fd, text, std::strlen(text) + 1);
}

std::string trim(const std::string& text)
{
    const char* blanks = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Only the space separates, and two in a row leave an empty piece: "a  b" gives "a", "" and "b". A
// single space at the end adds nothing.
std::vector<std::string> splitAtBlanks(const std::string& line)
{
    std::vector<std::string> pieces;
    std::istringstream stream(line);
    std::string piece;
    while (std::getline(stream, piece, ' '))
        pieces.push_back(piece);
    return pieces;
}

} // namespace

// ---- shared helpers --------------------------------------------------------------

namespace console_detail {

void sendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL makes a write to a client that has gone fail with an error; without it
        // SIGPIPE would by default end the whole process.
        ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
}

std::string format(const char* fmt, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length the full text would have had. For 20000 characters n is 20000,
    // but the buffer holds 16385 and a NUL, so the length is cut to 16385.
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof(buffer) - 1));
}

// Reads byte by byte so that whatever follows the line feed stays in the socket for the next read.
// Returns the bytes stored, line feed included and without a NUL, 0 when the client closed before
// sending any, or -1 on a receive error.
int readLine(int fd, char* buffer, int maxLength)
{
    int stored = 0;
    for (int attempt = 0; attempt < maxLength; ++attempt) {
        char c;
        ssize_t got = ::recv(fd, &c, 1, 0);
        if (got == 1) {
            buffer[stored++] = c;
            if (c == '\n')
                break;
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return stored;
}

} // namespace console_detail

// Runs on the main thread, where the engine may be read, and copies what replies need, so the
// console's thread only has to take the mutex.
void Console::Link::refreshFacts()
{
    Director* director = Director::peekInstance();
    std::lock_guard<std::mutex> lock(mutex);
    hasDirector = director != nullptr;
    // Without a director only hasDirector changes; the other facts keep their last values.
    if (!director)
        return;
    displayStats = director->isDisplayStats();
    projection = static_cast<int>(director->getProjection());
    const Size& win = director->getWinSize();
    winWidth = win.width;
    winHeight = win.height;
    const Size pixels = director->getWinSizeInPixels();
    pixelWidth = pixels.width;
    pixelHeight = pixels.height;
    if (GLView* view = director->getOpenGLView()) {
        designWidth = view->getDesignResolutionSize().width;
        designHeight = view->getDesignResolutionSize().height;
        resolutionPolicy = static_cast<int>(view->getResolutionPolicy());
        const Rect visible = view->getVisibleRect();
        visibleX = visible.origin.x;
        visibleY = visible.origin.y;
        visibleWidth = visible.size.width;
        visibleHeight = visible.size.height;
    } else {
        designWidth = designHeight = 0;
        resolutionPolicy = static_cast<int>(ResolutionPolicy::UNKNOWN);
        visibleX = visibleY = visibleWidth = visibleHeight = 0;
    }
}

void Console::Link::sendToClient(int fd, const std::string& text)
{
    // Held during the send because dropClient closes the descriptor under the same mutex.
    // Otherwise the number could be closed, and given to another file, between the check and the
    // write.
    std::lock_guard<std::mutex> lock(mutex);
    if (clients.count(fd))
        console_detail::sendAll(fd, text);
}

// ---- life ------------------------------------------------------------------------

Console::Console() : _link(std::make_shared<Link>())
{
    FD_ZERO(&_readSet);
    createCommands();
}

Console::~Console()
{
    stop();
}

void Console::setBindAddress(const std::string& address)
{
    _bindAddress = address;
}

void Console::addCommand(const Command& cmd)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[cmd.name] = cmd;
}

void Console::log(const char* text)
{
    if (!text || !_sendDebugStrings || !_running)
        return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

// Also follows the director's current scheduler, which may change or vanish. Link keeps its own
// reference, so the console's thread can queue work under the mutex without the scheduler being
// freed beneath it.
void Console::refreshEngineState()
{
    if (!_serving)
        return;
    _link->refreshFacts();
    Director* director = Director::peekInstance();
    Scheduler* current = director ? director->getScheduler() : nullptr;
    std::lock_guard<std::mutex> lock(_link->mutex);
    if (current == _link->scheduler)
        return;
    if (current)
        current->retain();
    if (_link->scheduler)
        _link->scheduler->release();
    _link->scheduler = current;
}

void Console::tick()
{
    if (!_serving)
        return;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(_link->mutex);
        // Taken out under the lock but run after it is released, since the console's thread needs
        // the same mutex and refreshFacts locks it too. Work queued meanwhile waits for the next
        // tick.
        work.swap(_link->tickWork);
    }
    for (const auto& fn : work)
        fn();
    refreshEngineState();
}

void Console::runOnNextTick(const std::function<void()>& fn)
{
    std::lock_guard<std::mutex> lock(_link->mutex);
    _link->tickWork.push_back(fn);
}

bool Console::runOnMainThread(const std::function<void()>& fn)
{
    std::lock_guard<std::mutex> lock(_link->mutex);
    if (!_link->scheduler)
        return false;
    // The queued function owns a share of Link, not of the console, because it may run after the
    // console has been destroyed.
    std::shared_ptr<Link> shared = _link;
    // Replies after queued work read the facts that work may have changed.
    _link->scheduler->performFunctionInEngineThread([shared, fn] {
        fn();
        shared->refreshFacts();
    });
    return true;
}

// ---- listening -------------------------------------------------------------------

bool Console::listenOnTCP(int port)
{
    char portText[16];
    std::snprintf(portText, sizeof(portText), "%d", port);

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // With no host name given, AI_PASSIVE yields the wildcard address. It stays in force when
    // _bindAddress is empty and is overwritten below otherwise.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;

    addrinfo* resolved = nullptr;
    int rc = getaddrinfo(nullptr, portText, &hints, &resolved);
    if (rc != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s", portText, gai_strerror(rc));
        return false;
    }

    int listenFd = -1;
    char numeric[INET6_ADDRSTRLEN] = "";
    for (addrinfo* entry = resolved; entry; entry = entry->ai_next) {
        int fd = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (fd < 0)
            continue;
        // Lets the port be bound again while connections of an earlier run are still in TIME_WAIT.
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));

        bool addressOk = true;
        if (!_bindAddress.empty()) {
            // An address that does not parse must not fall back to every interface.
            if (entry->ai_family == AF_INET6)
                addressOk = inet_pton(AF_INET6, _bindAddress.c_str(),
                                      &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr) == 1;
            else
                addressOk = inet_pton(AF_INET, _bindAddress.c_str(),
                                      &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr) == 1;
            if (!addressOk)
                errno = EINVAL;
        }
        if (addressOk && ::bind(fd, entry->ai_addr, entry->ai_addrlen) == 0 && ::listen(fd, 50) == 0) {
            getnameinfo(entry->ai_addr, entry->ai_addrlen, numeric, sizeof(numeric), nullptr, 0, NI_NUMERICHOST);
            listenFd = fd;
            break;
        }
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    freeaddrinfo(resolved);

    if (listenFd < 0) {
        std::perror("net_listen");
        return false;
    }
    kite::log("Console: listening on  %s : %d", numeric, port);
    // On success the service thread owns the socket and closes it when it ends; on refusal it
    // still has to be closed here.
    if (!listenOnFileDescriptor(listenFd)) {
        ::close(listenFd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int socket)
{
    if (_serving || _thread.joinable()) {
        kite::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // select cannot watch descriptors beyond its set.
    if (socket < 0 || socket >= FD_SETSIZE)
        return false;
    _listenSocket = socket;
    // Read here rather than when the director makes the console, which would create the file
    // utilities before the application has set its folders.
    if (FileUtils* fileUtils = FileUtils::getInstance())
        _writablePath = fileUtils->getWritablePath();
    // Both flags must be set first: refreshEngineState returns at once unless _serving is true,
    // and loop would end at once if _endThread were still true from an earlier stop. The scheduler
    // is then known before the first command.
    _endThread = false;
    _serving = true;
    refreshEngineState();
    startForwarding(this);
    _thread = std::thread(&Console::loop, this);
    return true;
}

// Joins the thread first, because it may still queue work through the scheduler that is released
// below. Does nothing when the console was not started, and listening can begin again afterwards.
void Console::stop()
{
    if (_thread.joinable()) {
        _endThread = true;
        {
            // Wakes the thread from a read of a half-sent line or a write to a client that
            // does not read; the sockets themselves are closed by the thread.
            std::lock_guard<std::mutex> lock(_link->mutex);
            for (int fd : _link->clients)
                ::shutdown(fd, SHUT_RDWR);
        }
        _thread.join();
    }
    if (!_serving)
        return;
    _serving = false;
    stopForwarding(this);
    std::lock_guard<std::mutex> lock(_link->mutex);
    _link->tickWork.clear();
    if (_link->scheduler) {
        _link->scheduler->release();
        _link->scheduler = nullptr;
    }
}

// ---- the service loop --------------------------------------------------------------

void Console::loop()
{
    _running = true;
    FD_ZERO(&_readSet);
    FD_SET(_listenSocket, &_readSet);
    _maxSocket = _listenSocket;

    while (!_endThread) {
        fd_set ready = _readSet;
        timeval timeout;
        timeout.tv_sec = 0;
        // Waits at most 16 ms, which bounds how long an idle loop takes to notice _endThread and
        // to send queued log lines.
        timeout.tv_usec = 16000;
        int count = ::select(_maxSocket + 1, &ready, nullptr, nullptr, &timeout);
        if (count < 0) {
            if (errno != EINTR)
                log("Abnormal error in select()\n");
            continue;
        }

        if (count > 0 && FD_ISSET(_listenSocket, &ready)) {
            acceptClient();
            if (--count == 0)
                continue;
        }

        std::vector<int> toDrop;
        const std::vector<int> clients = _clientSockets;
        for (int fd : clients) {
            if (count <= 0)
                break;
            if (!FD_ISSET(fd, &ready))
                continue;
            --count;
            int waiting = 0;
            // A socket that is readable with no bytes waiting has been closed by the client.
            // Otherwise one command is read per pass; further lines keep the socket readable for
            // the next select.
            if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0 || !parseCommand(fd))
                toDrop.push_back(fd);
        }
        toDrop.insert(toDrop.end(), _pendingDrops.begin(), _pendingDrops.end());
        _pendingDrops.clear();
        std::sort(toDrop.begin(), toDrop.end());
        toDrop.erase(std::unique(toDrop.begin(), toDrop.end()), toDrop.end());
        for (int fd : toDrop)
            dropClient(fd);

        forwardDebugStrings();
    }

    for (int fd : std::vector<int>(_clientSockets))
        dropClient(fd);
    ::close(_listenSocket);
    _listenSocket = -1;
    _pendingDrops.clear();
    {
        std::lock_guard<std::mutex> lock(_debugStringsMutex);
        _debugStrings.clear();
    }
    _running = false;
}

void Console::acceptClient()
{
    sockaddr_storage address;
    socklen_t length = sizeof(address);
    int fd = ::accept(_listenSocket, reinterpret_cast<sockaddr*>(&address), &length);
    if (fd < 0)
        return;
    // FD_SET with such a number would write outside the fd_set.
    if (fd >= FD_SETSIZE) {
        ::close(fd);
        return;
    }
    FD_SET(fd, &_readSet);
    _clientSockets.push_back(fd);
    {
        std::lock_guard<std::mutex> lock(_link->mutex);
        _link->clients.insert(fd);
    }
    _maxSocket = std::max(_maxSocket, fd);
    console_detail::sendAll(fd, kPrompt, 2);
}

void Console::dropClient(int fd)
{
    FD_CLR(fd, &_readSet);
    _clientSockets.erase(std::remove(_clientSockets.begin(), _clientSockets.end(), fd), _clientSockets.end());
    // Erased and closed under one lock, so that neither stop() nor sendToClient can use the number
    // after it is closed. The erase result keeps a second call from closing a reused number.
    std::lock_guard<std::mutex> lock(_link->mutex);
    if (_link->clients.erase(fd))
        ::close(fd);
}

bool Console::isDropPending(int fd) const
{
    return std::find(_pendingDrops.begin(), _pendingDrops.end(), fd) != _pendingDrops.end();
}

void Console::forwardDebugStrings()
{
    std::vector<std::string> lines;
    {
        // Taken out first: a slow client must not hold up every thread that logs.
        std::lock_guard<std::mutex> lock(_debugStringsMutex);
        if (_debugStrings.empty())
            return;
        lines.swap(_debugStrings);
    }
    for (const std::string& line : lines) {
        for (int fd : _clientSockets) {
            if (!isDropPending(fd))
                console_detail::sendAll(fd, line);
        }
    }
}

// ---- the line protocol -------------------------------------------------------------

bool Console::parseCommand(int fd)
{
    char buffer[kLineBufferSize];
    // Six bytes are enough to recognise upload, whose data may be far longer than the buffer and
    // is read by commandUpload itself. Other lines go on in the same buffer: "help" and its line
    // feed end within this read, while "fps on" fills it and leaves the line feed for the second.
    int length = console_detail::readLine(fd, buffer, 6);
    if (length < 0)
        return false;

    const bool firstHasLineFeed = length > 0 && buffer[length - 1] == '\n';
    if (length == 6 && !firstHasLineFeed && std::memcmp(buffer, "upload", 6) == 0) {
        char next = 0;
        ssize_t got;
        do {
            got = ::recv(fd, &next, 1, 0);
        } while (got < 0 && errno == EINTR);
        if (got == 1 && next == ' ')
            commandUpload(fd);
        else
            sendWithNul(fd, kUploadInvalidArgs);
        console_detail::sendAll(fd, kPrompt, 2);
        return true;
    }

    if (length == 6 && !firstHasLineFeed) {
        // At most 6 + 505 bytes, which fits the buffer of 512. What is left of a longer line is
        // read as the next command.
        int more = console_detail::readLine(fd, buffer + 6, kLineBufferSize - 7);
        if (more < 0) {
            console_detail::sendAll(fd, kPrompt, 2);
            sendWithNul(fd, kUnknownError);
            return false;
        }
        length += more;
    }

    std::string line(buffer, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    // The line is text: it ends at a NUL.
    line = line.substr(0, line.find('\0'));

    const std::vector<std::string> pieces = splitAtBlanks(line);
    if (pieces.empty()) {
        sendWithNul(fd, kUnknownCommand);
    } else {
        const std::string name = trim(pieces[0]);
        Command command;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            auto it = _commands.find(name);
            if (it != _commands.end()) {
                // Copied so that the callback runs without the mutex: commandHelp locks it again,
                // and a callback may call addCommand.
                command = it->second;
                found = true;
            }
        }
        if (found) {
            std::string args;
            // The pieces are trimmed and joined again with single spaces, so "fps on" followed by
            // a carriage return arrives as "on".
            for (size_t i = 1; i < pieces.size(); ++i) {
                if (i > 1)
                    args += ' ';
                args += trim(pieces[i]);
            }
            if (command.callback)
                command.callback(fd, args);
        } else if (line != "\r") {
            // A line holding just a carriage return, which is how an empty line ended by CR LF
            // arrives, gets only the prompt.
            sendWithNul(fd, kUnknownCommand);
        }
    }

    // A client that asked to leave hears nothing more.
    if (!isDropPending(fd))
        console_detail::sendAll(fd, kPrompt, 2);
    return true;
}

} // namespace kite
