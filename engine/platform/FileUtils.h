#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Data.h"
#include "base/Value.h"

namespace kite {

// Finds and reads the engine's files. A relative name is tried against every search path
// combined with every resolution folder, in list order, and the first hit is remembered.
// The platform subclass supplies the existence test, the writable folder and property lists.
// Not thread-safe: relative lookups belong to the main thread; absolute paths never touch the cache.
class FileUtils
{
public:
    // The process-wide instance, made on first use; null only when it cannot be made.
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    // The file's text up to its first NUL byte; "" when it cannot be read.
    virtual std::string getStringFromFile(const std::string& filename);
    // The file's bytes; an empty Data when it cannot be read or is empty.
    virtual Data getDataFromFile(const std::string& filename);
    // A malloc'ed buffer with the file's bytes (the caller frees it) and their count in *size;
    // null with *size 0 when the file cannot be opened. An empty file gives a non-null buffer.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, long* size);
    // One entry of a zip archive (the archive path is used as given) as a malloc'ed buffer;
    // null with *size 0 when the entry is missing, fails to read in full or fails its CRC.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename, long* size);

    // The full path of a file name through the search paths; "" when it is found nowhere.
    // Absolute names come back unchanged and unchecked.
    virtual std::string fullPathForFilename(const std::string& filename) const;

    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The folder of relativeFile (up to its last "/") followed by the translated file name.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    // Names asked for and the full paths found for them so far.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists; the base class has none to give.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    // Creates every missing folder along the path; true only when the folder exists afterwards.
    virtual bool createDirectory(const std::string& dirPath);
    // Removes a folder and everything below it; the path must end in "/".
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Renames path + oldname to path + name (no separator is added).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Size in bytes; 0 when a relative name is found nowhere, -1 when stat fails.
    virtual long getFileSize(const std::string& filepath);

    void addSearchPath(const std::string& path, bool front = false);
    // The prefix of relative search paths; changes neither the lists nor the cache.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }

protected:
    FileUtils();

    virtual bool init();
    // The lookup dictionary's replacement for the name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* _sharedFileUtils;

private:
    Data readWholeFile(const std::string& filename, bool asText);
};

} // namespace kite
