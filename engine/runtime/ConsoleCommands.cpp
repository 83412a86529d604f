/*
 * Fills the console's command table and carries out the built-in commands. The callbacks run on
 * the console's thread, so engine state is read from the facts copied into Link, or by a function
 * queued for the main thread. parseCommand sends its prompt without waiting for such a function,
 * so the text a queued reply passes to sendToClient ends with a prompt of its own. Those replies
 * capture Link and the socket number rather than the console, which may be gone when they run.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Base64.h"
#include "base/Configuration.h"
#include "runtime/Console.h"
#include "runtime/ConsoleLink.h"
#include "runtime/Director.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"

namespace kite {

using console_detail::format;
using console_detail::sendAll;

namespace {

const char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char kTouchHelp[] = "available touch directives:\n"
                          "\ttap x y: simulate touch tap at (x,y)\n"
                          "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

const char kTouchInvalid[] = "touch: invalid arguments.\n";
const char kUploadInvalidName[] = "upload: invalid file name!\n";
const char kUploadCannotCreate[] = "can't create file!\n";

// Beyond this float coordinates stop having unit steps and a swipe would never end.
constexpr float kMaxTouchCoordinate = 16777216.f;

const char* onOff(bool flag)
{
    return flag ? "on" : "off";
}

void sendWithNul(int fd, const char* text)
{
    sendAll(fd, text, std::strlen(text) + 1);
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (std::getline(stream, word, ' '))
        words.push_back(word);
    return words;
}

// A whole piece that reads as a float from its first byte on.
bool parseCoordinate(const std::string& piece, float& value)
{
    if (piece.empty() || std::isspace(static_cast<unsigned char>(piece[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    float parsed = std::strtof(piece.c_str(), &end);
    // The whole piece must be used up: "12abc" stops at the a and fails. A number too large for a
    // float sets errno.
    if (errno != 0 || end != piece.c_str() + piece.size())
        return false;
    // strtof also reads "nan" and "inf" as numbers, and a swipe would have no distance to count
    // down with those.
    if (!std::isfinite(parsed) || std::fabs(parsed) > kMaxTouchCoordinate)
        return false;
    value = static_cast<float>(utils::atof(piece.c_str()));
    return true;
}

// A gesture is one Begin, zero or more Moves and one End, all with the same touch id.
enum class TouchPhase
{
    Begin,
    Move,
    End
};

// Runs on the main thread. The view takes arrays of touches, so a single touch goes in as arrays
// of one; without a view the event is dropped.
void simulateTouch(TouchPhase phase, intptr_t id, float x, float y)
{
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!view)
        return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
    case TouchPhase::Begin:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case TouchPhase::Move:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case TouchPhase::End:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    }
}

// One step of `distance` from `from` in the direction of `to`; no step when they are equal.
float stepTowards(float from, float to, float distance)
{
    // Does not stop at the target by itself: the callers pass a distance no longer than what is
    // left. From 5 towards 2 by 1 gives 4.
    if (from < to)
        return from + distance;
    if (from > to)
        return from - distance;
    return from;
}

// Walks the tree parent first, with one dash per level: the scene has none, its grandchildren have
// two. The count adds up over the whole walk through the reference.
void describeNode(Node* node, int depth, std::string& out, int& count)
{
    out += std::string(static_cast<size_t>(depth), '-');
    out += format(" %s\n", node->getDescription().c_str());
    ++count;
    for (Node* child : node->getChildren())
        describeNode(child, depth + 1, out, count);
}

} // namespace

// Called from the constructor, before a service thread exists, so the table is filled without
// _commandsMutex. The name is the key, so adding the same name later replaces the entry.
void Console::createCommands()
{
    auto add = [this](const char* name, const char* help, std::function<void(int, const std::string&)> callback) {
        _commands[name] = Command{name, help, std::move(callback)};
    };
    using namespace std::placeholders;

    add("allocator", "Display allocator diagnostics for all allocators", [](int fd, const std::string&) {
        sendAll(fd, "allocator diagnostics not available. KT_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                    "ktConfig");
    });
    add("config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2));
    add("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
        std::bind(&Console::commandDebugMsg, this, _1, _2));
    add("director", "director commands, type -h or [director help] to list supported directives",
        std::bind(&Console::commandDirector, this, _1, _2));
    add("exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2));
    add("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
        std::bind(&Console::commandFileUtils, this, _1, _2));
    add("fps", "Turn on / off the FPS. Args: [on | off] ", std::bind(&Console::commandFps, this, _1, _2));
    add("help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2));
    add("projection", "Change or print the current projection. Args: [2d | 3d]",
        std::bind(&Console::commandProjection, this, _1, _2));
    add("resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
        std::bind(&Console::commandResolution, this, _1, _2));
    add("scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2));
    add("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
        std::bind(&Console::commandTexture, this, _1, _2));
    add("touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
        std::bind(&Console::commandTouch, this, _1, _2));
    // Puts the command in the help list. A line that starts with upload is taken by parseCommand
    // before it searches the table, because the data may be longer than its line buffer.
    add("upload", "upload file. Args: [filename base64_encoded_data]",
        [this](int fd, const std::string&) { commandUpload(fd); });
    add("version", "print version string ",
        [](int fd, const std::string&) { sendAll(fd, format("%s\n", kiteVersion())); });
}

// Lists the table in name order, commands added later included. The text is built under the mutex
// and sent after it is released, so a slow client does not hold up addCommand.
void Console::commandHelp(int fd, const std::string&)
{
    sendWithNul(fd, "\nAvailable commands:\n");
    std::string text;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        for (const auto& entry : _commands) {
            const Command& command = entry.second;
            text += format("\t%s", command.name.c_str());
            // Lines the help texts up at tab stops of 8: "fps" has 3 letters and gets 3 tabs,
            // "scenegraph" has 10 and gets 2. From 24 letters on there is none.
            const int tabs = 3 - static_cast<int>(command.name.size() / 8);
            if (tabs > 0)
                text += std::string(static_cast<size_t>(tabs), '\t');
            text += format("%s\n", command.help.c_str());
        }
    }
    sendAll(fd, text);
}

// Only marks the client. isDropPending then keeps parseCommand from sending another prompt, and
// loop closes the socket through dropClient.
void Console::commandExit(int fd, const std::string&)
{
    // Closed after the current pass, so nothing is written to a socket that was closed.
    _pendingDrops.push_back(fd);
}

// One flag serves the whole console: turning it on sends engine log lines to every client, not
// just to the one that asked. Other arguments, or none, report the state.
void Console::commandDebugMsg(int fd, const std::string& args)
{
    if (args == "on")
        _sendDebugStrings = true;
    else if (args == "off")
        _sendDebugStrings = false;
    else
        sendAll(fd, format("Debug message is: %s\n", onOff(_sendDebugStrings)));
}

void Console::commandDirector(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        sendAll(fd, kDirectorHelp);
    } else if (args == "pause") {
        runOnNextTick([] { Director::getInstance()->pause(); });
    } else if (args == "resume") {
        runOnNextTick([] { Director::getInstance()->resume(); });
    } else if (args == "stop") {
        runOnNextTick([] { Director::getInstance()->stopAnimation(); });
    } else if (args == "start") {
        runOnNextTick([] { Director::getInstance()->startAnimation(); });
    } else if (args == "end") {
        runOnNextTick([] { Director::getInstance()->end(); });
    }
}

void Console::commandFileUtils(int fd, const std::string& args)
{
    if (args == "flush") {
        runOnMainThread([] {
            if (FileUtils* fileUtils = FileUtils::getInstance())
                fileUtils->purgeCachedEntries();
        });
    } else if (args.empty()) {
        // The search paths and the cache are read on the main thread, so the whole reply is put
        // together there. sendToClient drops it when the client has left by then.
        std::shared_ptr<Link> shared = _link;
        runOnMainThread([shared, fd] {
            FileUtils* fileUtils = FileUtils::getInstance();
            std::string text;
            if (fileUtils) {
                text += format("\nSearch Paths:\n");
                for (const std::string& path : fileUtils->getSearchPaths())
                    text += format("%s\n", path.c_str());
                text += format("\nResolution Order:\n");
                for (const std::string& folder : fileUtils->getSearchResolutionsOrder())
                    text += format("%s\n", folder.c_str());
                text += format("\nWriteble Path:\n");
                text += format("%s\n", fileUtils->getWritablePath().c_str());
                text += format("\nFull Path Cache:\n");
                for (const auto& entry : fileUtils->getFullPathCache())
                    text += format("%s -> %s\n", entry.first.c_str(), entry.second.c_str());
            }
            shared->sendToClient(fd, text + "> ");
        });
    } else {
        sendAll(fd, format("Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str()));
    }
}

void Console::commandFps(int fd, const std::string& args)
{
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        runOnMainThread([on] { Director::getInstance()->setDisplayStats(on); });
        return;
    }
    bool flag;
    {
        // Reads the copy in Link, not the director. It is renewed on each tick and after work
        // queued by runOnMainThread, so an "fps" right behind "fps on" may still say off.
        std::lock_guard<std::mutex> lock(_link->mutex);
        flag = _link->displayStats;
    }
    sendAll(fd, format("FPS is: %s\n", onOff(flag)));
}

void Console::commandProjection(int fd, const std::string& args)
{
    if (args.empty()) {
        int projection;
        {
            std::lock_guard<std::mutex> lock(_link->mutex);
            // -1 stands for no director, since the stored projection would then be a leftover from
            // one that is gone.
            projection = _link->hasDirector ? _link->projection : -1;
        }
        const char* name = "unknown";
        if (projection == static_cast<int>(Director::Projection::_2D))
            name = "2d";
        else if (projection == static_cast<int>(Director::Projection::_3D))
            name = "3d";
        else if (projection == static_cast<int>(Director::Projection::CUSTOM))
            name = "custom";
        sendAll(fd, format("Current projection: %s\n", name));
    } else if (args == "2d" || args == "3d") {
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        runOnMainThread([projection] { Director::getInstance()->setProjection(projection); });
    } else {
        sendAll(fd, format("Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str()));
    }
}

void Console::commandResolution(int fd, const std::string& args)
{
    if (args.empty()) {
        std::string text;
        {
            // One lock covers all the values, so they come from the same refresh. It is released
            // before the send, which may block.
            std::lock_guard<std::mutex> lock(_link->mutex);
            text = format("Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                          "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                          static_cast<int>(_link->winWidth), static_cast<int>(_link->winHeight),
                          static_cast<int>(_link->pixelWidth), static_cast<int>(_link->pixelHeight),
                          static_cast<int>(_link->designWidth), static_cast<int>(_link->designHeight),
                          _link->resolutionPolicy, static_cast<int>(_link->visibleX), static_cast<int>(_link->visibleY),
                          static_cast<int>(_link->visibleWidth), static_cast<int>(_link->visibleHeight));
        }
        sendAll(fd, text);
        return;
    }
    int width = 0, height = 0, policy = 0;
    std::istringstream stream(args);
    // A number that is missing or unreadable ends up as 0, as do those after it: "960 640" gives
    // policy 0.
    stream >> width >> height >> policy;
    runOnMainThread([width, height, policy] {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
    });
}

void Console::commandSceneGraph(int fd, const std::string&)
{
    std::shared_ptr<Link> shared = _link;
    runOnMainThread([shared, fd] {
        // Built piece by piece, so the limit of 16385 characters in format() applies to each line
        // and not to the whole listing.
        std::string text = format("\n");
        int count = 0;
        if (Scene* scene = Director::getInstance()->getRunningScene())
            describeNode(scene, 0, text, count);
        text += format("Total Nodes: %d\n", count);
        shared->sendToClient(fd, text + "> ");
    });
}

void Console::commandTexture(int fd, const std::string& args)
{
    if (args == "flush") {
        runOnMainThread([] {
            if (TextureCache* cache = Director::getInstance()->getTextureCache())
                cache->removeAllTextures();
        });
    } else if (args.empty()) {
        std::shared_ptr<Link> shared = _link;
        runOnMainThread([shared, fd] {
            std::string text;
            if (TextureCache* cache = Director::getInstance()->getTextureCache())
                text = format("%s", cache->getCachedTextureInfo().c_str());
            shared->sendToClient(fd, text + "> ");
        });
    } else {
        sendAll(fd, format("Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str()));
    }
}

void Console::commandConfig(int fd, const std::string&)
{
    std::shared_ptr<Link> shared = _link;
    runOnMainThread([shared, fd] {
        std::string text = format("%s", Configuration::getInstance()->getInfo().c_str());
        shared->sendToClient(fd, text + "> ");
    });
}

void Console::commandTouch(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        sendAll(fd, kTouchHelp);
        return;
    }
    const std::vector<std::string> words = splitWords(args);
    if (words.empty())
        return;
    const bool tap = words[0] == "tap";
    const bool swipe = words[0] == "swipe";
    if (!tap && !swipe)
        return;

    const size_t needed = tap ? 2 : 4;
    float values[4] = {0, 0, 0, 0};
    // The count must match exactly: "tap 10 20" has 2 + 1 words, and a swipe needs 5. The loop
    // stops at the first piece that is not a coordinate, before any event is queued.
    bool valid = words.size() == needed + 1;
    for (size_t i = 0; valid && i < needed; ++i)
        valid = parseCoordinate(words[i + 1], values[i]);
    if (!valid) {
        sendAll(fd, kTouchInvalid);
        return;
    }

    _touchRandom.seed(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    _touchId = static_cast<intptr_t>(_touchRandom());
    // The queued functions capture this copy, because a later touch command may change _touchId
    // before they run, and Begin, Move and End must share an id to be one touch.
    const intptr_t id = _touchId;

    if (tap) {
        const float x = values[0], y = values[1];
        // Begin and End go in one function, so no other queued work comes between them.
        runOnMainThread([id, x, y] {
            simulateTouch(TouchPhase::Begin, id, x, y);
            simulateTouch(TouchPhase::End, id, x, y);
        });
        return;
    }

    const float x1 = values[0], y1 = values[1], x2 = values[2], y2 = values[3];
    runOnMainThread([id, x1, y1] { simulateTouch(TouchPhase::Begin, id, x1, y1); });
    float x = x1, y = y1;
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    // The longer axis moves by 1 per step and sets the number of Moves. From (0,0) to (4,2) dx is
    // 4: the Moves go to (1,0.5), (2,1) and (3,1.5), the loop ends at dx 1, and End lands on (4,2)
    // exactly.
    if (dx > dy) {
        while (dx > 1) {
            x = stepTowards(x, x2, 1);
            // What is left of the minor axis over the steps left keeps the path on the line.
            y = stepTowards(y, y2, std::fabs(y2 - y) / dx);
            runOnMainThread([id, x, y] { simulateTouch(TouchPhase::Move, id, x, y); });
            dx -= 1;
        }
    } else {
        // Also reached when both distances are equal: (0,0) to (2,2) makes one Move, to (1,1).
        // With both at 1 or less there is no Move at all. The divisor is above 1 whenever the body
        // runs.
        while (dy > 1) {
            x = stepTowards(x, x2, std::fabs(x2 - x) / dy);
            y = stepTowards(y, y2, 1);
            runOnMainThread([id, x, y] { simulateTouch(TouchPhase::Move, id, x, y); });
            dy -= 1;
        }
    }
    runOnMainThread([id, x2, y2] { simulateTouch(TouchPhase::End, id, x2, y2); });
}

// Reads the rest of the command straight from the socket, as a name, a blank and base64 text up to
// the end of the line, and stores the decoded bytes in the writable folder. The service thread is
// busy until this is done; stop() can wake it by shutting the socket down.
void Console::commandUpload(int fd)
{
    // The name runs up to the next blank.
    std::string name;
    while (name.size() < 511) {
        char c;
        ssize_t got = ::recv(fd, &c, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        if (c == ' ')
            break;
        // Slashes are refused so that the name cannot lead out of the folder. strchr also finds
        // the terminating NUL of its list, so a NUL byte is refused here too.
        if (std::strchr(":/\\?%*<>\"|\r\n\t", c)) {
            sendWithNul(fd, kUploadInvalidName);
            return;
        }
        name += c;
    }
    // Only a plain file directly inside the upload folder.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos || _writablePath.empty()) {
        sendWithNul(fd, kUploadInvalidName);
        return;
    }

    // The two parts are joined as they are, so _writablePath has to end with a separator. O_TRUNC
    // empties a file of the same name that is already there.
    const std::string path = _writablePath + name;
    // O_NOFOLLOW: a link placed in the folder must not carry the write elsewhere.
    int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) {
        sendWithNul(fd, kUploadCannotCreate);
        return;
    }
    for (;;) {
        char group[4];
        // Four characters make one base64 group of up to 3 bytes. Eight characters and a line feed
        // give two groups, then a read of 1 byte that ends the loop. A line feed in fourth place
        // ends it as well, and that incomplete group is dropped.
        int got = console_detail::readLine(fd, group, 4);
        if (got != 4 || group[3] == '\n')
            break;
        unsigned char decoded[4];
        unsigned int decodedLength = 0;
        _base64Decode(reinterpret_cast<unsigned char*>(group), 4, decoded, &decodedLength);
        size_t written = 0;
        while (written < decodedLength) {
            ssize_t n = ::write(file, decoded + written, decodedLength - written);
            if (n < 0 && errno == EINTR)
                continue;
            // A write error ends only this group. The outer loop still reads the rest of the data,
            // which would otherwise be taken for commands.
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
    }
    ::close(file);
}

} // namespace kite
