/*
 * Turns file names into full paths and reads, creates, renames and removes files and folders. A
 * relative name is translated through the lookup dictionary, then joined with search paths and
 * resolution folders until the existence test accepts a result, which is cached. Replacing the
 * search paths, the resolutions or the dictionary clears that cache, since its entries depend on
 * all three. A search tries nothing when either list is empty, so init() and the list setters make
 * sure each holds a default entry. Whole-file reads accept regular files only and use malloc'ed
 * buffers.
 */
#include "platform/FileUtils.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/ZipReader.h"
#include "base/ZipUtils.h"

namespace kite {

FileUtils* FileUtils::_sharedFileUtils = nullptr;

namespace {

// One flag for the whole process, not one per instance.
bool s_popupNotify = true;

void appendSlashIfMissing(std::string& path)
{
    // An empty path stays empty, because a lone slash would turn it into the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
}

// Opens a file for a whole-file read and learns its length. Only regular files qualify: a
// folder opens fine on Linux but has no meaningful length and cannot be read.
FILE* openForWholeRead(const std::string& path, const char* mode, size_t* length)
{
    FILE* fp = std::fopen(path.c_str(), mode);
    if (!fp)
        return nullptr;
    struct stat st;
    // fstat() asks about the opened file and not the path, so the length belongs to the file being
    // read even if the path is replaced meanwhile.
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        std::fclose(fp);
        return nullptr;
    }
    *length = static_cast<size_t>(st.st_size);
    return fp;
}

// Callback for nftw() in removeDirectory(). A nonzero return stops the walk and becomes its
// result, so the first entry that cannot be removed ends the whole removal.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    int rv = std::remove(path);
    if (rv != 0)
        log("Fail to remove: %s ", path);
    return rv;
}

} // namespace

void FileUtils::destroyInstance()
{
    delete _sharedFileUtils;
    // Reset so that no dangling pointer stays behind; a second call then deletes null, which does
    // nothing.
    _sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

bool FileUtils::init()
{
    // The root is copied into the list here, so a subclass has to set it before calling this.
    _searchPathArray.push_back(_defaultResRootPath);
    // The empty entry stands for no resolution folder at all: the file is looked for directly in
    // its own folder.
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries()
{
    _fullPathCache.clear();
}

// ---- reading -----------------------------------------------------------------------------

Data FileUtils::readWholeFile(const std::string& filename, bool asText)
{
    Data result;
    if (filename.empty())
        return result;
    // Names are resolved through the shared instance, not through this object; without one the
    // name is used as given.
    FileUtils* resolver = getInstance();
    std::string fullPath = resolver ? resolver->fullPathForFilename(filename) : filename;
    size_t length = 0;
    FILE* fp = openForWholeRead(fullPath, asText ? "rt" : "rb", &length);
    if (!fp)
        return result;
    // Text gets one more byte for its terminator: a 10-byte file takes 11 bytes, with the NUL at
    // index 10. An empty binary file would ask for 0 bytes, for which malloc may return null and
    // look like a failure, so at least 1 is requested.
    size_t capacity = asText ? length + 1 : length;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1));
    if (!buffer) {
        std::fclose(fp);
        return result;
    }
    // The file can shrink after its length was taken, so from here on the count really read is
    // used, not the expected length.
    size_t readSize = std::fread(buffer, 1, length, fp);
    std::fclose(fp);
    if (asText)
        buffer[readSize] = 0;
    // An empty file and a failed read end the same way, as an empty Data.
    if (readSize == 0) {
        std::free(buffer);
        return result;
    }
    // The buffer is not freed here once it has been passed on, and the size leaves out the text's
    // extra NUL.
    result.fastSet(buffer, static_cast<ssize_t>(readSize));
    return result;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    Data data = readWholeFile(filename, true);
    if (data.isNull())
        return std::string();
    // The text ends at its first NUL; the buffer holds one after the bytes read.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    return readWholeFile(filename, false);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, long* size)
{
    // Set first, so that each early return below reports a size of 0.
    if (size)
        *size = 0;
    if (filename.empty() || !mode)
        return nullptr;
    FileUtils* resolver = getInstance();
    std::string fullPath = resolver ? resolver->fullPathForFilename(filename) : filename;
    size_t length = 0;
    FILE* fp = openForWholeRead(fullPath, mode, &length);
    if (!fp)
        return nullptr;
    // One byte at least, so an empty file still gives a buffer.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (!buffer) {
        std::fclose(fp);
        return nullptr;
    }
    // Unlike readWholeFile(), a short or empty read still returns the buffer; *size tells the
    // caller how much of it is filled.
    size_t readSize = std::fread(buffer, 1, length, fp);
    std::fclose(fp);
    if (size)
        *size = static_cast<long>(readSize);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename, long* size)
{
    if (size)
        *size = 0;
    if (zipFilePath.empty())
        return nullptr;
    unzFile file = unzOpen(zipFilePath.c_str());
    if (!file)
        return nullptr;

    unsigned char* buffer = nullptr;
    char entryName[260];
    unz_file_info info;
    // The order matters: the entry must be located before its info can be read or its data opened,
    // and the chain stops at the first failure. The argument 1 asks for a case-sensitive match of
    // the name.
    if (unzLocateFile(file, filename.c_str(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo(file, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(file) != UNZ_OK) {
        unzClose(file);
        return nullptr;
    }

    // The size comes from the archive, so it is held to the same ceiling as every inflate.
    const size_t expected = info.uncompressed_size;
    // The second limit keeps the size representable in the caller's long.
    bool ok = expected <= ZipUtils::getMaxInflatedSize() && expected <= static_cast<size_t>(LONG_MAX);
    if (ok) {
        buffer = static_cast<unsigned char*>(std::malloc(expected ? expected : 1));
        ok = buffer != nullptr;
    }
    size_t total = 0;
    while (ok && total < expected) {
        // The read call reports its count as an int, so one request is capped at INT_MAX. If the
        // ceiling admits an entry of 3,000,000,000 bytes, the first request is for 2,147,483,647
        // and at least one more is needed for the remaining 852,516,353.
        size_t chunk = expected - total;
        if (chunk > static_cast<size_t>(INT_MAX))
            chunk = static_cast<size_t>(INT_MAX);
        int got = unzReadCurrentFile(file, buffer + total, static_cast<unsigned>(chunk));
        // Zero means the data ended early and a negative value is an error. Both leave total below
        // expected, which is rejected after the loop.
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    // Closing the entry checks its CRC, once every byte has been read.
    int closeStatus = unzCloseCurrentFile(file);
    unzClose(file);
    if (!ok || total != expected || closeStatus != UNZ_OK) {
        // The buffer may still be null here, when the size was refused or malloc failed; free()
        // accepts that.
        std::free(buffer);
        return nullptr;
    }
    if (size)
        *size = static_cast<long>(expected);
    return buffer;
}

// ---- resolution --------------------------------------------------------------------------

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty())
        return std::string();
    if (isAbsolutePath(filename))
        return filename;

    // The key is the name as asked for, before translation, so a hit skips the dictionary too.
    // Misses are not stored, so a file that appears later can still be found.
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end())
        return cached->second;

    const std::string newFilename = getNewFilename(filename);
    // Search paths form the outer loop, so a file in the first search path under the last
    // resolution wins over one in the second path under the first resolution.
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    // The resolution folder goes between the name's own folder and the file. With search path
    // "/res/", name "ui/a.png" and resolution "hd/", the directory is "/res/ui/hd/" and the file
    // "a.png".
    size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    std::string directory = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string path = directory;
    // An empty directory gets no slash, so the file is then looked for relative to the process's
    // working directory.
    appendSlashIfMissing(path);
    path += filename;
    // The empty string tells fullPathForFilename() to go on to the next combination.
    if (!isFileExistInternal(path))
        return std::string();
    return path;
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return filename;
    std::string path = fullPathForFilename(filename);
    if (path == filename)
        return std::string();
    return path;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    // The slash stays with the folder: "ui/main.plist" and "a.png" give "ui/a.png". Without a
    // slash the folder is empty and the translated name stands alone.
    size_t slash = relativeFile.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

// ---- configuration -----------------------------------------------------------------------

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    // Paths found under the old order may no longer be the first match.
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasDefault = false;
    // Taken by value, because the slash is added to the copy and the caller's list is const.
    for (std::string entry : searchResolutionsOrder) {
        if (entry.empty())
            hasDefault = true;
        appendSlashIfMissing(entry);
        _searchResolutionsOrderArray.push_back(entry);
    }
    // The plain folder is tried last unless the caller gave it a place: {"hd"} becomes {"hd/",
    // ""}, while {"", "hd"} keeps the plain folder first.
    if (!hasDefault)
        _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string entry = order;
    appendSlashIfMissing(entry);
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    else
        _searchResolutionsOrderArray.push_back(entry);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const std::string& entry : searchPaths) {
        // The root is a bare prefix and no separator is put after it, so it needs its own trailing
        // slash: "/game/" and "ui" give "/game/ui/".
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        appendSlashIfMissing(path);
        // An empty entry becomes the root itself, which lets the caller choose its rank; otherwise
        // the root is added last. The comparison can match only when the root is empty or ends in
        // a slash.
        if (path == _defaultResRootPath)
            hasDefaultRoot = true;
        _searchPathArray.push_back(path);
    }
    if (!hasDefaultRoot)
        _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPathArray;
}

void FileUtils::addSearchPath(const std::string& searchpath, bool front)
{
    std::string path = isAbsolutePath(searchpath) ? searchpath : _defaultResRootPath + searchpath;
    appendSlashIfMissing(path);
    if (front)
        _searchPathArray.insert(_searchPathArray.begin(), path);
    else
        _searchPathArray.push_back(path);
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    _defaultResRootPath = path;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    // The dictionary decides which file a name stands for, so cached paths may rest on an old
    // translation.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    std::string fullPath = fullPathForFilename(filename);
    // This and the other early returns leave the current dictionary as it is.
    if (fullPath.empty())
        return;
    FileUtils* reader = getInstance();
    if (!reader)
        return;
    ValueMap dict = reader->getValueMapFromFile(fullPath);
    if (dict.empty())
        return;
    auto metadata = dict.find("metadata");
    if (metadata == dict.end())
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    // Only version 1 of the format is accepted; a file without a version is ignored.
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    auto filenames = dict.find("filenames");
    // With valid metadata but no "filenames" entry, the current dictionary is replaced by
    // ValueMapNull and not kept. The setter copies the map, which is needed because dict ends with
    // this method.
    setFilenameLookupDictionary(filenames == dict.end() ? ValueMapNull : filenames->second.asValueMap());
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

// ---- property lists (the platform subclass reads and writes them) ------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string&)
{
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, int)
{
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&)
{
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&)
{
    return ValueVector();
}

// ---- existence and the file system -------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const
{
    // Absolute names are tested here, because searchFullPathForFilename() returns them unchecked
    // and they would always seem to exist.
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat st;
    // stat() follows symbolic links, so a link to a folder counts as a folder.
    return stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath))
        return isDirectoryExistInternal(dirPath);

    // The cache is shared with file lookups and its entries can outlive what they name, so the
    // cached path is tested again and must be a folder.
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end())
        return isDirectoryExistInternal(cached->second);

    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string path = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(path)) {
                _fullPathCache.emplace(dirPath, path);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& dirPath)
{
    if (isDirectoryExist(dirPath))
        return true;

    // Every prefix that ends at a separator, then the whole path when something follows the
    // last separator. The prefixes keep the path's own text, leading "/" included.
    std::vector<std::string> prefixes;
    // start marks the beginning of the current path component. For "/a/b/c" the leading slash adds
    // nothing, the next two slashes give "/a/" and "/a/b/", and the rest gives "/a/b/c". Doubled
    // separators add no prefix of their own.
    size_t start = 0;
    for (size_t i = 0; i < dirPath.size(); ++i) {
        if (dirPath[i] != '/' && dirPath[i] != '\\')
            continue;
        if (i > start)
            prefixes.push_back(dirPath.substr(0, i + 1));
        start = i + 1;
    }
    if (start < dirPath.size())
        prefixes.push_back(dirPath);
    if (prefixes.empty())
        return false;

    // Parents come before children, since mkdir() makes only one level at a time.
    for (const std::string& prefix : prefixes) {
        DIR* dir = opendir(prefix.c_str());
        if (dir) {
            closedir(dir);
            continue;
        }
        // The folder may have been made by another process since opendir(), or exist without being
        // readable, so "already exists" is not an error here. The mode 0777 is narrowed by the
        // process's umask.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // A plain file in the way also answers "already exists": only a folder counts as success.
    return isDirectoryExistInternal(dirPath);
}

bool FileUtils::removeDirectory(const std::string& dirPath)
{
    // An empty path passes this test, but nftw() fails on it, so the result is still false.
    if (!dirPath.empty() && dirPath.back() != '/')
        return false;
    // FTW_DEPTH visits a folder's contents before the folder, which is needed because remove()
    // takes only empty folders. FTW_PHYS does not follow symbolic links, so a link is removed and
    // its target is left alone. The 64 limits how many folders are held open at once, not how deep
    // the tree may be.
    return nftw(dirPath.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath)
{
    // On POSIX systems remove() deletes an empty folder as well as a file.
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    std::string oldPath = path + oldname;
    std::string newPath = path + name;
    // On POSIX systems an existing file with the new name is replaced, and a move to another file
    // system fails.
    return std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath)
{
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = searchFullPathForFilename(filepath);
        if (fullPath.empty())
            return 0;
    }
    struct stat st;
    // A relative name can fail here too: if its cached path has since been deleted, the answer is
    // -1 and not 0.
    if (stat(fullPath.c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

} // namespace kite
