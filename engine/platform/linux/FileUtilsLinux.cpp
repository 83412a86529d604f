/*
 * Finds game files under a bundle folder, picks the writable folder and loads or saves property
 * lists. Two process-wide strings hold the configured folders; the constructor turns the bundle
 * string into an absolute folder once, so a later setBundlePath does not move an existing
 * instance. Property list reads resolve the name, load the bytes and hand them to PropertyList,
 * and a failure on the way comes back as an empty container.
 */
#include "platform/linux/FileUtilsLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/linux/PropertyList.h"

namespace kite {

namespace {

std::string s_bundlePath;
std::string s_defaultWritablePath;

// With a null buffer, getcwd allocates the result, which has to be freed here. If it fails, the
// result is "/", so callers can rely on a non-empty string ending in a slash.
std::string workingFolder()
{
    std::string folder;
    if (char* cwd = getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// From the working folder /home/u, "data" becomes "/home/u/data/" and an empty path becomes
// "/home/u/".
std::string absoluteFolder(const std::string& path)
{
    std::string folder = !path.empty() && path[0] == '/' ? path : workingFolder() + path;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void makeFolders(const std::string& folder)
{
    // Creates a folder at each slash after the leading one: "/a/b/" makes "/a" and then "/a/b".
    // The path must end in a slash or its last part is not made. Results of mkdir are ignored, as
    // parents often exist already.
    for (size_t i = 1; i < folder.size(); ++i) {
        if (folder[i] == '/' && folder[i - 1] != '/')
            mkdir(folder.substr(0, i).c_str(), 0777);
    }
}

std::string xdgWritableFolder(const std::string& bundle)
{
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] == '/' ? home : workingFolder()) + "/.local/share";
    }
    // The last part of the bundle path names the folder: "/games/demo/" gives "demo", which with
    // HOME set to /home/u leads to "/home/u/.local/share/kite/demo/".
    std::string name = bundle;
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // The bundle "/" leaves an empty name, and a dot name would resolve to the kite folder itself
    // or its parent.
    if (name.empty() || name == "." || name == "..")
        name = "bundle";
    return base + "/kite/" + name + "/";
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    if (!_sharedFileUtils) {
        _sharedFileUtils = new (std::nothrow) FileUtilsLinux();
        // An instance whose init fails is not kept, so this call returns null and the next one
        // tries again.
        if (_sharedFileUtils && !_sharedFileUtils->init()) {
            delete _sharedFileUtils;
            _sharedFileUtils = nullptr;
        }
    }
    return _sharedFileUtils;
}

void FileUtilsLinux::setBundlePath(const std::string& path)
{
    s_bundlePath = path;
}

const std::string& FileUtilsLinux::getBundlePath()
{
    return s_bundlePath;
}

void FileUtilsLinux::setDefaultWritablePath(const std::string& path)
{
    s_defaultWritablePath = path.empty() ? std::string() : absoluteFolder(path);
}

FileUtilsLinux::FileUtilsLinux() : _bundle(absoluteFolder(s_bundlePath)) {}

FileUtilsLinux::~FileUtilsLinux() = default;

std::string FileUtilsLinux::getWritablePath() const
{
    if (!_writablePath.empty())
        return _writablePath;
    // Worked out anew on each call, so a folder deleted meanwhile is created again.
    std::string folder = s_defaultWritablePath.empty() ? xdgWritableFolder(_bundle) : s_defaultWritablePath;
    if (!exists(folder))
        makeFolders(folder);
    return folder;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& path) const
{
    if (path.empty())
        return false;
    // The check is a plain stat, so a folder counts as existing too.
    return exists(path[0] == '/' ? path : _bundle + path);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    // The bundle has no resource without a name.
    if (filename.empty())
        return std::string();
    std::string path;
    if (!directory.empty() && directory[0] == '/') {
        // Folders built by the search already end in "/" (or are empty).
        path = directory + filename;
    } else {
        path = _bundle + directory;
        if (!directory.empty() && directory.back() != '/')
            path += '/';
        path += filename;
    }
    // An empty string means that the file is not there.
    return exists(path) ? path : std::string();
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename)
{
    Value root;
    // The root must be a dictionary; a list that parses well still gives an empty map here.
    if (!readPropertyList(filename, root) || root.getType() != Value::Type::MAP)
        return ValueMap();
    // The root is a local about to go away, so its map is moved out instead of copied.
    return std::move(root.asValueMap());
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize)
{
    Value root;
    if (!filedata || filesize <= 0 || !PropertyList::parse(filedata, static_cast<size_t>(filesize), root) ||
        root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    return PropertyList::writeXMLFile(dict, fullPath);
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename)
{
    Value root;
    if (!readPropertyList(filename, root) || root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::readPropertyList(const std::string& filename, Value& root)
{
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return false;
    Data data = getDataFromFile(fullPath);
    if (data.isNull())
        return false;
    return PropertyList::parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()),
                               root);
}

} // namespace kite
