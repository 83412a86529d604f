#pragma once

#include <string>
#include <vector>

// What kite-client was asked to do.
struct ClientOptions
{
    std::string bundle = "demo/bundle";
    std::string writable; // empty: the default under $XDG_DATA_HOME
    bool headless = false;
    long frames = -1; // < 0: run until the window closes
    std::string screenshot;
    int width = 960;
    int height = 640;
    bool help = false;
};

// Parses the arguments after the program name. On a bad argument returns false and sets error.
bool parseCommandLine(const std::vector<std::string>& args, ClientOptions& options, std::string& error);

const char* commandLineUsage();

// The bundle folder's last path component ("bundle" when it has none).
std::string bundleName(const std::string& bundle);

// $XDG_DATA_HOME/kite/<bundle name>/, with ~/.local/share when XDG_DATA_HOME is unset.
std::string defaultWritablePath(const std::string& bundle);

// Why the bundle path cannot be used as the bundle folder, or empty when it can.
std::string bundleFolderError(const std::string& bundle);

// Why the path cannot be the writable folder, or empty when it can; a folder that is not there
// yet is made.
std::string writableFolderError(const std::string& writable);

// Whether one folder is the other or lies below it, links resolved; true when either cannot be
// resolved.
bool foldersOverlap(const std::string& a, const std::string& b);

// Why the screenshot cannot be saved at that path (not a .png name, no writable folder), or empty.
std::string screenshotError(const std::string& screenshot);

// Checks the bundle folder, fills in the default writable folder when none is given, then checks
// that the writable folder lies outside the bundle, the screenshot path, and last the writable
// folder itself (made when missing). Nothing is made while an earlier check fails. Returns the first
// error, or empty.
std::string checkFolders(ClientOptions& options);
