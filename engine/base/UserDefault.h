#pragma once

#include <string>

namespace kite {

class Data;

// Small typed settings under string keys that survive restarts. Values live in memory and in a
// file of their own in the writable folder; every write of that file goes to a temporary file
// that is synced and renamed over the old one, so a crash never leaves half a file behind.
// Changes are written one second after the first unwritten change, by flush(), by
// destroyInstance() and at exit. One internal lock makes the store usable from any thread.
//
// Keys found in the older XML file are moved into the store the first time they are read or
// written, and that file shrinks until it is deleted.
class UserDefault
{
public:
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    // The result owns a copy of the bytes.
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    // Setters store in memory only; the file follows shortly (see above).
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes pending changes to the file now.
    virtual void flush();

    bool getBoolForKey(const char* key);
    int getIntegerForKey(const char* key);
    float getFloatForKey(const char* key);
    double getDoubleForKey(const char* key);
    std::string getStringForKey(const char* key);
    Data getDataForKey(const char* key);

    // Null only when the allocation fails.
    static UserDefault* getInstance();
    // Writes pending changes and deletes the instance.
    static void destroyInstance();

    // The older XML file: computed once per process unless set with setXMLFilePath.
    static void initXMLFilePath();
    static bool isXMLFileExist();
    static std::string getXMLFilePath();

    // Folder of the store's file, read when the instance is created. Empty (the default) means
    // $XDG_DATA_HOME/kite/<app name>/, or ~/.local/share/kite/<app name>/.
    static void setStoragePath(const std::string& dir);
    // Names the default folders of both files; "kite" unless set.
    static void setAppName(const std::string& name);
    // Replaces the older XML file's path; the default is
    // $XDG_CACHE_HOME/kite/<app name>/UserDefault.xml, or under ~/.cache.
    static void setXMLFilePath(const std::string& path);
    // Full path of the store's file for the current settings.
    static std::string getStorageFilePath();

private:
    class Store;

    UserDefault();
    virtual ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    Store* _store;

    static UserDefault* _userDefault;
    static std::string _filePath;
    static bool _isFilePathInitialized;
};

} // namespace kite
