#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "2d/Node.h"

class GameFileUtilsDelegateProtocol;

// The self-updater: on a worker thread, fetches the server list and the version list, has the main
// thread decide whether patches are due, then downloads, checks and unpacks them into the storage folder.
class GameFileUtils : public kite::Node
{
public:
    enum ErrorCode
    {
        CREATE_FILE = 0,
        NETWORK = 1,
        NO_NEW_VERSION = 2,
        UNCOMPRESS = 3,
    };
    // The text of a NETWORK error for an update server the updater does not take answers from
    // (UpdateServerPolicy): nothing was fetched from it, installed or stored.
    static constexpr const char* kRefusedServer = "5";

    // Three text parts compared as decimal numbers.
    class Version
    {
    public:
        Version() = default;
        explicit Version(const std::string& text);
        // An empty text leaves the version as it was.
        Version& operator=(const std::string& text);

        std::string toString() const;
        bool operator==(const Version& other) const;
        bool operator==(const std::string& text) const;
        bool operator>(const Version& other) const;
        bool operator<(const Version& other) const;

        const std::string& first() const { return _parts[0]; }
        const std::string& second() const { return _parts[1]; }
        const std::string& third() const { return _parts[2]; }

    private:
        void assign(const std::string& text);
        std::string _parts[3];
    };

    struct VersionTag
    {
        Version version;
        std::string patch;
        std::string md5;
    };

    class VersionList
    {
    public:
        VersionList() = default;
        ~VersionList() { clear(); }
        VersionList(const VersionList&) = delete;
        VersionList& operator=(const VersionList&) = delete;

        // Moves the cursor to the entry of that version and returns its version; otherwise to
        // the first position, returning null.
        const Version* setCurrentVersion(const std::string& text);
        // Deletes every entry; the announced version stays.
        void clear();
        void add(VersionTag* tag);

        VersionTag* current() const;
        // Moves the cursor on; the new current entry or null at the end.
        VersionTag* next();
        const std::vector<VersionTag*>& tags() const { return _tags; }

        Version version;

    private:
        std::vector<VersionTag*> _tags;
        size_t _cursor = 0;
    };

    struct GameServer
    {
        int id = 0;
        bool running = false;
        bool hot = false;
        std::string name;
        std::string url;
        std::string port;
        std::string dir;

        int getServerId() const { return id; }
        const std::string& getServerName() const { return name; }
        bool isHotServer() const { return hot; }
        bool isOnRunning() const { return running; }
    };

    using ErrorCallback = std::function<void(int, const std::string&)>;
    using ProgressCallback = std::function<void(int, const std::string&)>;
    using SuccessCallback = std::function<void()>;

    static GameFileUtils* create(const std::string& packageUrl, const std::string& versionFileUrl,
                                 const std::string& storagePath, const ErrorCallback& onError,
                                 const ProgressCallback& onProgress, const SuccessCallback& onSuccess);

    GameFileUtils(const std::string& packageUrl, const std::string& versionFileUrl, const std::string& storagePath);
    ~GameFileUtils() override;

    virtual bool checkUpdate();
    virtual void update();

    const std::string& getPackageUrl() const { return _packageUrl; }
    void setPackageUrl(const std::string& url) { _packageUrl = url; }
    const std::string& getVersionFileUrl() const { return _versionFileUrl; }
    void setVersionFileUrl(const std::string& url) { _versionFileUrl = url; }
    const std::string& getServerListPath() const { return _serverListUrl; }
    void setServerListPath(const std::string& url) { _serverListUrl = url; }
    std::string getStoragePath() const;
    void setStoragePath(const std::string& path);
    // The certificate authorities that https peers are verified against; empty: the system's.
    void setSslCaFile(const std::string& path) { _caFile = path; }

    // Plain http from hosts other than loopback, for a closed test network: off unless the
    // bundle's configuration turns it on. Applies to every updater of the process.
    static void setPlainHttpAllowed(bool allowed);
    static bool isPlainHttpAllowed();

    std::string getVersion() const;
    std::string getInstallVersion() const;
    void deleteVersion();

    int getServerNum() const { return static_cast<int>(_serverList.size()); }
    GameServer* getGameSever(int index);
    GameServer* findGameServerByID(int id);
    GameServer* findGameServerByName(const std::string& name, int& index);

    static bool createDirectory(const char* path);

    // The two list documents; false when the body is not that document.
    static bool parseServerList(const std::string& body, std::vector<GameServer>& servers);
    static bool parseVersionFile(const std::string& body, Version& announced, std::vector<VersionTag>& tags);

    // The worker's steps: the whole run, one archive's transfer, one archive's unpack.
    void downloadAndUncompress();
    bool downLoad(const VersionTag* entry);
    bool uncompress(const VersionTag* entry);
    void setSearchPath() {}

    void setDelegate(GameFileUtilsDelegateProtocol* delegate, bool owned);
    bool isBusy() const;
    const Version& getServerVersion() const { return _serverVersion; }
    const VersionList& getVersionList() const { return _versionList; }
    // The key a version setting is stored under for this package URL.
    std::string versionKey(const char* name) const;

private:
    struct Lists
    {
        std::vector<GameServer> servers;
        Version announced;
        std::vector<VersionTag> tags;
        bool serversFetched = false;
        // The error text of a list that failed every attempt.
        std::string failure;
    };
    // Network only, safe on the worker: the server list, then the version file.
    bool fetchLists(Lists& lists);
    // On the main thread: keeps the server list that came, reports a list that failed and, when both
    // came (`fetched`), stores what they decide; true when patches are due.
    bool applyLists(Lists& lists, bool fetched);
    // The worker's whole run: the check, then the patches when they are due.
    void checkAndDownload();
    void runOnMainThread(const std::function<void()>& call);
    enum class Fetched
    {
        OK,
        FAILED,
        REFUSED,
    };
    // Fetches url up to 10 times; `parse` is given the whole body and says whether it parsed. A
    // server the policy refuses is not asked, nor is its answer parsed.
    Fetched fetch(const std::string& url, const std::function<bool(const std::string&)>& parse);
    // Whether the policy lets the updater use what `url` answers (`finalUrl`: where the transfer
    // ended, empty before it); a refusal is logged.
    static bool allowed(const std::string& url, const std::string& finalUrl = std::string());
    void wipeStorage();
    void postError(int code, const std::string& text);
    void postProgress(int percent, const std::string& text);
    void postSuccess();
    void post(std::function<void(GameFileUtilsDelegateProtocol*)> call);

    void onExit() override;

    // Runs the store writes on the main thread and waits for them.
    void storeVersions(const std::string& version);
    static int progressFunc(void* self, long long total, long long now, long long, long long);
    static size_t writeFunc(char* data, size_t size, size_t count, void* self);
    void* _transferFile = nullptr;
    void* _transfer = nullptr;
    long long _resumeFrom = 0;
    bool _attemptStarted = false;

    mutable std::mutex _lock;
    bool _busy = false;
    std::atomic<bool> _stopping{false};
    std::thread::id _workerThread;
    std::string _storagePath;
    std::string _downloadedVersion;
    VersionTag* _currentTag = nullptr;
    GameFileUtilsDelegateProtocol* _delegate = nullptr;
    bool _ownsDelegate = false;
    long long _bytesWritten = 0;
    int _lastPercent = 0;

    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _serverListUrl;
    std::string _caFile;
    Version _serverVersion;
    Version _installVersion;
    std::vector<GameServer> _serverList;
    VersionList _versionList;
    // Set for good by a list fetch that failed every attempt.
    bool _transferLost = false;
    unsigned int _connectTimeout = 30;
};

class GameFileUtilsDelegateProtocol
{
public:
    virtual ~GameFileUtilsDelegateProtocol() = default;
    virtual void onError(GameFileUtils::ErrorCode code, const std::string& text) = 0;
    virtual void onProgress(int percent, const std::string& text) = 0;
    virtual void onSuccess() = 0;
};
