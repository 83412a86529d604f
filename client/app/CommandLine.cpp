/*
 * Turns the client's arguments into a ClientOptions and vets the paths in it. parseCommandLine
 * works on text alone; checkFolders then asks the file system about the result. The path checks
 * return their reason as text, empty when the path will do, while the parser returns false and
 * fills error. Only writableFolderError changes the disk, which is why checkFolders runs it last.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Accepts text only when strtol consumes all of it and the value lies in the range, both ends
// included: "12" gives 12, while "12a" stops at 'a' and is refused. out is written on success
// only, so a caller's default survives bad input.
bool parseLong(const std::string& text, long minValue, long maxValue, long& out)
{
    if (text.empty())
        return false;
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // left there would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < minValue || value > maxValue)
        return false;
    out = value;
    return true;
}

// Splits at the first 'x': "960x640" has it at index 3 and gives 960 and 640. "960x640x2" fails on
// its right half, "640x2". Both sides are parsed before either output is set, so a failure leaves
// the size as it was.
bool parseSize(const std::string& text, int& width, int& height)
{
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    long w = 0, h = 0;
    // A side beyond 16384 pixels is no frame any GL implementation here can give.
    if (!parseLong(text.substr(0, x), 1, 16384, w) || !parseLong(text.substr(x + 1), 1, 16384, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

const char* commandLineUsage()
{
    return "usage: kite-client [options]\n"
           "  --bundle DIR        game bundle folder (default demo/bundle, relative to the current folder;\n"
           "                      the demo bundle needs the backend that scripts/demo.sh starts)\n"
           "  --writable DIR      writable folder: patches, accounts, settings (default\n"
           "                      $XDG_DATA_HOME/kite/<bundle name>/, or ~/.local/share/kite/<bundle name>/);\n"
           "                      never inside the bundle\n"
           "  --headless          draw offscreen, without a window or display\n"
           "  --frames N          stop after N frames\n"
           "  --screenshot FILE   save the last frame as a PNG (FILE ends in .png; needs --frames)\n"
           "  --size WxH          frame size in pixels (default 960x640; at most what the GL driver draws)\n"
           "  --help              show this text\n"
           "\n"
           "exit status:\n"
           "  0  the run ended as asked\n"
           "  1  the game failed: a script error, a failure the game reported, no GL context, or the\n"
           "     screenshot could not be saved (the reason is on standard error)\n"
           "  2  a bad argument: a bundle, writable folder or screenshot path that cannot be used, or a\n"
           "     headless --size larger than the GL driver draws offscreen\n"
           "  3  a headless run ended before the game scene: on the launcher or the loading screen\n"
           "\n"
           "environment:\n"
           "  KITE_LOGIN_URL, KITE_LOGIN_PRODUCT_CODE       the login check's server and product code\n"
           "  KITE_CHANNEL_USER_ID, KITE_CHANNEL_TOKEN,\n"
           "  KITE_CHANNEL_ID, KITE_CHANNEL_LABEL           the channel login's user (else channel.json\n"
           "                                                in the writable folder)\n"
           "  KITE_LOG_LEVEL=debug                          also log the sound libraries' messages\n"
           "  XDG_DATA_HOME, HOME                           where the default writable folder goes\n"
           "  KITE_DEMO_CONSOLE_PORT                        (demo bundle) open the debug console on this port\n"
           "  KITE_DEMO_FRAMES=1                            (demo bundle) print a line per game frame\n";
}

// A repeated option overwrites the earlier one, and --help does not end the parse, so a bad
// argument after it still fails. On failure, options keeps what was set before the bad argument.
bool parseCommandLine(const std::vector<std::string>& args, ClientOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i on to the value, and the loop's own ++i then steps past it. The next argument is
        // taken whatever it looks like: "--bundle --headless" names a folder called "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "missing value after " + arg;
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--bundle") {
            if (!value(options.bundle))
                return false;
        } else if (arg == "--writable") {
            if (!value(options.writable))
                return false;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot))
                return false;
        } else if (arg == "--frames") {
            if (!value(v))
                return false;
            if (!parseLong(v, 1, LONG_MAX, options.frames)) {
                error = "--frames needs a whole number of at least 1, not '" + v + "'";
                return false;
            }
        } else if (arg == "--size") {
            if (!value(v))
                return false;
            if (!parseSize(v, options.width, options.height)) {
                error = "--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '" + v + "'";
                return false;
            }
        } else {
            error = "unknown argument '" + arg + "'";
            return false;
        }
    }
    // Checked after the loop so that the two options may come in either order. A count below 1
    // means --frames was not given, since parseLong lets nothing smaller through.
    if (!options.screenshot.empty() && options.frames < 1) {
        error = "--screenshot needs --frames N: the frame saved is the last one";
        return false;
    }
    if (options.bundle.empty()) {
        error = "--bundle needs a folder";
        return false;
    }
    return true;
}

// "demo/bundle/" loses its trailing slash and gives "bundle". "/" keeps its one character in the
// loop, then has nothing after the slash and falls back to "bundle". "." and ".." fall back too,
// because as a component of the default writable path they would name kite/ itself or its parent.
std::string bundleName(const std::string& bundle)
{
    std::string name = bundle;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        name = "bundle";
    return name;
}

// With XDG_DATA_HOME at "/data" and the bundle "demo/bundle" this gives "/data/kite/bundle/". A
// variable that is set but empty counts as unset; without HOME the path starts at the current
// folder.
std::string defaultWritablePath(const std::string& bundle)
{
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/kite/" + bundleName(bundle) + "/";
}

namespace {

namespace fs = std::filesystem;

// A relative path names where it was looked for: the client may run from anywhere.
std::string described(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return "'" + path + "'";
    std::error_code ignored;
    return "'" + path + "' (relative to the current folder, " + fs::current_path(ignored).string() + ")";
}

} // namespace

std::string bundleFolderError(const std::string& bundle)
{
    // With an error_code, status reports failure instead of throwing, and it follows links, so a
    // link to a folder passes as a folder.
    std::error_code ec;
    const fs::file_status status = fs::status(bundle, ec);
    if (!fs::exists(status))
        return "the bundle folder " + described(bundle) + " does not exist";
    if (!fs::is_directory(status))
        return "the bundle " + described(bundle) + " is not a folder (an archive must be unpacked first)";
    return std::string();
}

std::string writableFolderError(const std::string& writable)
{
    std::error_code ec;
    const fs::file_status status = fs::status(writable, ec);
    if (fs::exists(status) && !fs::is_directory(status))
        return "the writable folder " + described(writable) + " is not a folder";
    if (!fs::exists(status)) {
        // Made now rather than on the first save, so a path that cannot be a folder fails here.
        fs::create_directories(writable, ec);
        if (ec)
            return "the writable folder " + described(writable) + " cannot be made: " + ec.message();
    }
    // Creating a file in a folder takes both write and search permission, hence W_OK with X_OK.
    if (access(writable.c_str(), W_OK | X_OK) != 0)
        return "the writable folder " + described(writable) + " cannot be written to";
    return std::string();
}

// Compares the resolved paths as text, each ending in '/', and tests whether either is a prefix of
// the other. Without that slash "/a/game" would count as holding "/a/game2". weakly_canonical is
// used because the writable folder may not exist yet.
bool foldersOverlap(const std::string& a, const std::string& b)
{
    std::error_code error;
    std::string first = fs::weakly_canonical(fs::absolute(a, error), error).string();
    // Skipped once the first path has failed, as another call would overwrite error and lose that
    // failure.
    std::string second = error ? std::string() : fs::weakly_canonical(fs::absolute(b, error), error).string();
    if (error)
        return true;
    if (first.empty() || first.back() != '/')
        first += '/';
    if (second.empty() || second.back() != '/')
        second += '/';
    return first.compare(0, second.size(), second) == 0 || second.compare(0, first.size(), first) == 0;
}

std::string screenshotError(const std::string& screenshot)
{
    if (screenshot.empty())
        return std::string();
    const std::string name = fs::path(screenshot).filename().string();
    // The length test refuses a bare ".png". The comparison is case-sensitive, so "shot.PNG" is
    // refused as well.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0)
        return "the screenshot " + described(screenshot) + " must be a file name ending in .png";
    std::error_code ec;
    // Made absolute first, because the parent of a plain "shot.png" would otherwise be an empty
    // path.
    const fs::path parent = fs::absolute(screenshot, ec).parent_path();
    if (!fs::is_directory(parent, ec))
        return "the screenshot's folder " + described(parent.string()) + " does not exist";
    if (access(parent.c_str(), W_OK | X_OK) != 0)
        return "the screenshot's folder " + described(parent.string()) + " cannot be written to";
    if (fs::is_directory(screenshot, ec))
        return "the screenshot " + described(screenshot) + " is a folder";
    return std::string();
}

// The default writable path is filled in even when the bundle check fails. As the screenshot is
// checked before the writable folder is made, a screenshot path inside a writable folder that does
// not exist yet is refused.
std::string checkFolders(ClientOptions& options)
{
    std::string error = bundleFolderError(options.bundle);
    if (options.writable.empty())
        options.writable = defaultWritablePath(options.bundle);
    if (!error.empty())
        return error;
    // Trust follows the folder: files written inside the bundle would load as shipped ones. Refused
    // before the folder is made there.
    if (foldersOverlap(options.bundle, options.writable))
        return "the writable folder " + described(options.writable) + " and the bundle folder " +
               described(options.bundle) + " overlap: the writable folder must lie outside the bundle";
    // What makes nothing first: a refused command line leaves no writable folder behind.
    error = screenshotError(options.screenshot);
    if (error.empty())
        error = writableFolderError(options.writable);
    return error;
}
