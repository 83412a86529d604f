#pragma once

#include <string>

#include "platform/FileUtils.h"

namespace kite {

// The Linux file layer. Relative names are looked up in the game bundle folder, existence is
// a stat, the writable folder is chosen per process, and property lists are read and written
// by PropertyList.
class FileUtilsLinux : public FileUtils
{
public:
    // The game bundle folder in which relative names are found; the working folder when unset.
    // Process-wide, so it outlives destroyInstance: every instance made afterwards takes it.
    // A relative folder is taken from the working folder at the time an instance is made.
    static void setBundlePath(const std::string& path);
    static const std::string& getBundlePath();
    // The writable folder when the instance has no override of its own (setWritablePath).
    // Unset, it is $XDG_DATA_HOME/kite/<bundle folder name>/ ($HOME/.local/share when XDG_DATA_HOME
    // is not an absolute path). Made absolute from the working folder at the call.
    static void setDefaultWritablePath(const std::string& path);

    FileUtilsLinux();
    ~FileUtilsLinux() override;

    // The override when set, exactly as given. Otherwise the process-wide folder, ending in "/";
    // it is created when missing, as a fresh install's documents folder already exists.
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    // Writes an XML property list through a temporary file and a rename; the path is used as given.
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    // The bundle folder of this instance: absolute and ending in "/".
    const std::string& getBundleFolder() const { return _bundle; }

protected:
    bool isFileExistInternal(const std::string& path) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    bool readPropertyList(const std::string& filename, Value& root);

    std::string _bundle;
};

} // namespace kite
