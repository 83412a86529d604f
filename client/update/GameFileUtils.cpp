/*
 * Brings a storage folder up to the version a server announces, one patch archive after another.
 * update() starts a detached worker that fetches the server and version lists, has applyLists
 * decide on the main thread whether patches are due, then downloads, checks, unpacks and records
 * them in list order. Reports to the delegate are queued to the main thread through post(). _lock
 * guards state that both threads touch, such as the busy flag and the current entry, while
 * _stopping ends transfers early and drops reports that have not run yet.
 */
#include "update/GameFileUtils.h"

#include <curl/curl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <functional>
#include <thread>

#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/UserDefault.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "update/LocalDB.h"
#include "update/MD5.h"
#include "update/UpdateServerPolicy.h"

namespace fs = std::filesystem;

namespace {

// Updater folders are never world-writable.
constexpr mode_t kFolderMode = 0755;

// Atomic because the worker reads it through allowed() while another thread may be setting it.
std::atomic<bool> s_plainHttpAllowed{false};

// Turns the three callbacks given to create() into a delegate object. A callback left empty is
// skipped, so a caller may pass just the ones it needs.
class DelegateProtocolImpl : public GameFileUtilsDelegateProtocol
{
public:
    DelegateProtocolImpl(GameFileUtils::ErrorCallback onError, GameFileUtils::ProgressCallback onProgress,
                         GameFileUtils::SuccessCallback onSuccess)
        : _onError(std::move(onError)), _onProgress(std::move(onProgress)), _onSuccess(std::move(onSuccess))
    {
    }
    void onError(GameFileUtils::ErrorCode code, const std::string& text) override
    {
        if (_onError)
            _onError(code, text);
    }
    void onProgress(int percent, const std::string& text) override
    {
        if (_onProgress)
            _onProgress(percent, text);
    }
    void onSuccess() override
    {
        if (_onSuccess)
            _onSuccess();
    }

private:
    GameFileUtils::ErrorCallback _onError;
    GameFileUtils::ProgressCallback _onProgress;
    GameFileUtils::SuccessCallback _onSuccess;
};

// Text that does not start with a number counts as 0 and trailing text is ignored: "3b" gives 3.
long parseDecimal(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

// Strips blanks and line ends from both ends, such as the newline that closes a one-line version
// file; text made of blanks alone becomes empty.
std::string trimmed(std::string text)
{
    const char* blanks = " \t\n\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Returning the full byte count tells curl that the chunk was taken; a smaller number would abort
// the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

constexpr int kCheckAttempts = 10;

// One attempt of a list fetch. An attempt that waits over a second is shown with its number, once,
// so a silent server reads as a wait rather than as nothing at all.
struct CheckAttempt
{
    const std::atomic<bool>* stopping = nullptr;
    std::function<void(int)> showWait;
    int number = 0;
    std::chrono::steady_clock::time_point start;
    bool shown = false;
};

// curl calls this regularly during a transfer, also while no data arrives, and a nonzero result
// aborts it. That is how a stop request reaches a transfer that is waiting on a silent server.
int checkAttemptTick(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* attempt = static_cast<CheckAttempt*>(data);
    if (attempt->stopping->load())
        return 1;
    if (!attempt->shown && std::chrono::steady_clock::now() - attempt->start >= std::chrono::seconds(1)) {
        attempt->shown = true;
        attempt->showWait(attempt->number);
    }
    return 0;
}

kite::Scheduler* scheduler()
{
    return kite::Director::getInstance()->getScheduler();
}

// A name that stays below the folder it is unpacked into.
bool safeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\\') != std::string::npos)
        return false;
    // Checks the name one path part at a time, so "a/../b" is refused for its middle part while
    // "a..b" passes. A folder entry such as "res/" ends in an empty part, which is accepted.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// A name from the version list becomes a path below the storage folder: only a plain file name
// may, never one that climbs out, names a folder or is absolute.
bool plainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// A folder that already exists counts as success. EEXIST alone does not prove that, since a plain
// file may hold the name, hence the stat.
bool makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), kFolderMode) == 0)
        return true;
    struct stat info;
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder and any missing parents.
bool makeFolders(const std::string& path)
{
    // The search starts at 1 to skip the slash of an absolute path. Results for the parents are
    // ignored because a missing parent makes the last call fail anyway. For "/a/b/" this makes
    // "/a" and "/a/b", and the last call finds the folder in place.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        makeFolder(path.substr(0, slash));
    return makeFolder(path);
}

} // namespace

// ---- Version

GameFileUtils::Version::Version(const std::string& text)
{
    assign(text);
}

// Empty text leaves the version as it was, unlike the constructor, which produces an empty version
// from it.
GameFileUtils::Version& GameFileUtils::Version::operator=(const std::string& text)
{
    if (!text.empty())
        assign(text);
    return *this;
}

// Keeps the first three dot-separated pieces as text. Pieces after the third are dropped and
// missing ones stay empty.
void GameFileUtils::Version::assign(const std::string& text)
{
    for (auto& part : _parts)
        part.clear();
    if (text.empty())
        return;
    std::string copy = text;
    LocalDB::stringTrimAll(copy, " ");
    std::vector<std::string> pieces;
    LocalDB::splitString(copy, pieces, ".");
    for (size_t i = 0; i < 3 && i < pieces.size(); ++i)
        _parts[i] = pieces[i];
}

// Empty when no part is set; otherwise both dots are written, so a version holding just 1 and 2
// reads "1.2." and not "1.2". The stored version keys hold text in this form.
std::string GameFileUtils::Version::toString() const
{
    if (_parts[0].empty() && _parts[1].empty() && _parts[2].empty())
        return std::string();
    return _parts[0] + "." + _parts[1] + "." + _parts[2];
}

// Equality compares the parts as text, whereas the ordering below compares them as numbers, so
// "1.02.0" and "1.2.0" are not equal here.
bool GameFileUtils::Version::operator==(const Version& other) const
{
    return _parts[0] == other._parts[0] && _parts[1] == other._parts[1] && _parts[2] == other._parts[2];
}

bool GameFileUtils::Version::operator==(const std::string& text) const
{
    return toString() == text;
}

// Compares numerically from the first part on, so 1.10.0 is greater than 1.9.0, which a text
// comparison would get wrong. A version with an empty first part ranks below one that has it.
bool GameFileUtils::Version::operator>(const Version& other) const
{
    if (_parts[0].empty())
        return false;
    if (other._parts[0].empty())
        return true;
    for (int i = 0; i < 3; ++i) {
        const long mine = parseDecimal(_parts[i]);
        const long theirs = parseDecimal(other._parts[i]);
        if (mine != theirs)
            return mine > theirs;
    }
    return false;
}

// An empty version is less than 1.0.0: the texts differ and it is not greater. applyLists relies
// on this when no current version has been stored. Two empty versions are not less than one
// another.
bool GameFileUtils::Version::operator<(const Version& other) const
{
    return toString() != other.toString() && !(*this > other);
}

// ---- VersionList

const GameFileUtils::Version* GameFileUtils::VersionList::setCurrentVersion(const std::string& text)
{
    // A match leaves the cursor on the version found, so next() yields the patch that follows it.
    // Without a match the cursor goes back to the first tag and the result is null.
    for (size_t i = 0; i < _tags.size(); ++i) {
        if (_tags[i]->version == text) {
            _cursor = i;
            return &_tags[i]->version;
        }
    }
    _cursor = 0;
    return nullptr;
}

// The list owns its tags, so pointers obtained from current() or next() are dead after this call.
void GameFileUtils::VersionList::clear()
{
    for (VersionTag* tag : _tags)
        delete tag;
    _tags.clear();
    _cursor = 0;
}

void GameFileUtils::VersionList::add(VersionTag* tag)
{
    _tags.push_back(tag);
}

// Null once the cursor has passed the last tag, and also for an empty list; the download loop ends
// on it.
GameFileUtils::VersionTag* GameFileUtils::VersionList::current() const
{
    return _cursor < _tags.size() ? _tags[_cursor] : nullptr;
}

GameFileUtils::VersionTag* GameFileUtils::VersionList::next()
{
    if (_cursor < _tags.size())
        ++_cursor;
    return current();
}

// ---- GameFileUtils

GameFileUtils* GameFileUtils::create(const std::string& packageUrl, const std::string& versionFileUrl,
                                     const std::string& storagePath, const ErrorCallback& onError,
                                     const ProgressCallback& onProgress, const SuccessCallback& onSuccess)
{
    return kite::ktCreate(new (std::nothrow) GameFileUtils(packageUrl, versionFileUrl, storagePath),
                          [&](GameFileUtils* made) {
                              made->setDelegate(new DelegateProtocolImpl(onError, onProgress, onSuccess), true);
                          });
}

GameFileUtils::GameFileUtils(const std::string& packageUrl, const std::string& versionFileUrl,
                             const std::string& storagePath)
    : _packageUrl(packageUrl), _versionFileUrl(versionFileUrl)
{
    setStoragePath(storagePath);
}

GameFileUtils::~GameFileUtils()
{
    if (_ownsDelegate)
        delete _delegate;
}

// An owned delegate is deleted when another replaces it. Passing the same pointer again changes
// just the ownership flag, which is why the pointers are compared first.
void GameFileUtils::setDelegate(GameFileUtilsDelegateProtocol* delegate, bool owned)
{
    std::lock_guard<std::mutex> hold(_lock);
    if (_ownsDelegate && _delegate != delegate)
        delete _delegate;
    _delegate = delegate;
    _ownsDelegate = owned;
}

bool GameFileUtils::isBusy() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _busy;
}

std::string GameFileUtils::getStoragePath() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _storagePath;
}

// Keeps the rule that the path ends in a slash. Patch names are appended to it directly, and
// uncompress() cuts the last character off to get the folder's own name.
void GameFileUtils::setStoragePath(const std::string& path)
{
    std::lock_guard<std::mutex> hold(_lock);
    _storagePath = path;
    if (_storagePath.empty() || _storagePath.back() != '/')
        _storagePath += '/';
}

// The hash of the package address keeps the versions of updaters with different addresses apart.
// It also means that changing the address, or the way std::hash computes it, makes stored versions
// impossible to find again.
std::string GameFileUtils::versionKey(const char* name) const
{
    const auto hash = static_cast<ssize_t>(std::hash<std::string>()(_packageUrl));
    char key[256];
    std::snprintf(key, sizeof key, "%s%zd", name, hash);
    return key;
}

std::string GameFileUtils::getVersion() const
{
    return kite::UserDefault::getInstance()->getStringForKey(versionKey("current-version-code").c_str(), "");
}

std::string GameFileUtils::getInstallVersion() const
{
    return kite::UserDefault::getInstance()->getStringForKey(versionKey("install-version-code").c_str(), "");
}

// Leaves the install version alone: applyLists writes that key itself after a wipe.
void GameFileUtils::deleteVersion()
{
    auto* store = kite::UserDefault::getInstance();
    store->setStringForKey(versionKey("current-version-code").c_str(), "");
    store->setStringForKey(versionKey("downloaded-version-code").c_str(), "");
}

// The pointer leads into _serverList, as do those from the two finders below. applyLists replaces
// that vector, so they must not be kept across a check.
GameFileUtils::GameServer* GameFileUtils::getGameSever(int index)
{
    if (index < 0 || index >= getServerNum())
        return nullptr;
    return &_serverList[static_cast<size_t>(index)];
}

GameFileUtils::GameServer* GameFileUtils::findGameServerByID(int id)
{
    for (auto& server : _serverList)
        if (server.id == id)
            return &server;
    return nullptr;
}

// The index is 0 both for a match on the first server and for no match, so callers have to test
// the returned pointer.
GameFileUtils::GameServer* GameFileUtils::findGameServerByName(const std::string& name, int& index)
{
    index = 0;
    for (size_t i = 0; i < _serverList.size(); ++i) {
        if (_serverList[i].name == name) {
            index = static_cast<int>(i);
            return &_serverList[i];
        }
    }
    return nullptr;
}

bool GameFileUtils::createDirectory(const char* path)
{
    return path && makeFolder(path);
}

void GameFileUtils::post(std::function<void(GameFileUtilsDelegateProtocol*)> call)
{
    // A call posted by the check holds the updater until it has run; the worker's calls are
    // covered by the worker's own hold, released after them. (Counts change on the main thread only.)
    const bool hold = std::this_thread::get_id() != _workerThread;
    if (hold)
        retain();
    scheduler()->performFunctionInEngineThread([this, hold, call = std::move(call)] {
        GameFileUtilsDelegateProtocol* delegate = nullptr;
        {
            std::lock_guard<std::mutex> hold(_lock);
            delegate = _delegate;
        }
        // The delegate is looked up when the call runs, not when it was queued, so a replaced
        // delegate gets no late calls. A stop drops the call itself, but the release below still
        // has to happen.
        if (delegate && !_stopping)
            call(delegate);
        if (hold)
            release();
    });
}

void GameFileUtils::postError(int code, const std::string& text)
{
    post([code, text](GameFileUtilsDelegateProtocol* d) { d->onError(static_cast<ErrorCode>(code), text); });
}

void GameFileUtils::postProgress(int percent, const std::string& text)
{
    post([percent, text](GameFileUtilsDelegateProtocol* d) { d->onProgress(percent, text); });
}

// The busy flag is cleared before the callback so that a handler may start another update() from
// inside it.
void GameFileUtils::postSuccess()
{
    post([this](GameFileUtilsDelegateProtocol* d) {
        {
            std::lock_guard<std::mutex> hold(_lock);
            _busy = false;
        }
        d->onSuccess();
    });
}

void GameFileUtils::setPlainHttpAllowed(bool allowed)
{
    s_plainHttpAllowed = allowed;
}

bool GameFileUtils::isPlainHttpAllowed()
{
    return s_plainHttpAllowed;
}

bool GameFileUtils::allowed(const std::string& url, const std::string& finalUrl)
{
    const bool plainHttp = isPlainHttpAllowed();
    if (UpdateServerPolicy::allows(url, finalUrl, plainHttp))
        return true;
    // Asks the policy again with no final address to find which one to log: if the first address
    // passes by itself, the redirect target was the one refused.
    const std::string& refused = UpdateServerPolicy::allows(url, "", plainHttp) ? finalUrl : url;
    kite::log("Update refused: %s is neither https nor on this machine", refused.c_str());
    return false;
}

// Gets a list with up to ten attempts on one handle. A transport error, a status outside 200 to
// 299 and a body that parse rejects all leave the outcome at FAILED, which starts the next
// attempt. REFUSED ends the loop at once, since asking again would not change the policy. A stop
// request ends it with FAILED, and the callers then check _stopping before they name a failure.
GameFileUtils::Fetched GameFileUtils::fetch(const std::string& url,
                                            const std::function<bool(const std::string&)>& parse)
{
    if (!allowed(url))
        return Fetched::REFUSED;
    // A handle of its own per check: nothing of an earlier transfer carries over.
    CURL* curl = curl_easy_init();
    if (!curl)
        return Fetched::FAILED;
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (!_caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, _caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (_connectTimeout)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectTimeout));
    // Keeps curl from using signals for its timeouts, which does not go together with running on a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Together with the next option this gives up on a transfer that stays below one byte a second
    // for five seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    // An owner that leaves ends a check that hangs on a silent server at the next tick.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CheckAttempt attempt;
    attempt.stopping = &_stopping;
    attempt.showWait = [this](int number) {
        postProgress(0, "Checking for updates (attempt " + std::to_string(number) + " of " +
                            std::to_string(kCheckAttempts) + ")");
    };
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAttemptTick);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &attempt);
    Fetched outcome = Fetched::FAILED;
    for (int number = 1; number <= kCheckAttempts && outcome == Fetched::FAILED && !_stopping; ++number) {
        // Number, start time and shown flag are renewed here so that each attempt gets its own
        // one-second wait and at most one message.
        attempt.number = number;
        attempt.start = std::chrono::steady_clock::now();
        attempt.shown = false;
        // A broken attempt may have left part of its text behind, and the write callback appends.
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK)
            continue;
        // Where the answer came from is judged again: a redirect may have led elsewhere.
        char* finalUrl = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalUrl);
        if (!allowed(url, finalUrl ? finalUrl : url)) {
            outcome = Fetched::REFUSED;
            break;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // An error page or a body that is not the list is a failed attempt, not an empty list.
        if (status >= 200 && status < 300 && parse(body))
            outcome = Fetched::OK;
    }
    curl_easy_cleanup(curl);
    return outcome;
}

// Clears the output first, because fetch() may call this once for each attempt. A list without
// hosts is a valid, empty result; broken XML or a missing "list" element is not. Attributes that
// are absent become 0, false or empty text, and hot is true for the value 1 alone.
bool GameFileUtils::parseServerList(const std::string& body, std::vector<GameServer>& servers)
{
    servers.clear();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* list = doc.FirstChildElement("list");
    if (!list)
        return false;
    for (auto* host = list->FirstChildElement("host"); host; host = host->NextSiblingElement("host")) {
        GameServer server;
        server.id = host->IntAttribute("id", 0);
        server.hot = host->IntAttribute("hot", 0) == 1;
        server.running = host->BoolAttribute("running", false);
        auto text = [host](const char* name) {
            const char* value = host->Attribute(name);
            return std::string(value ? value : "");
        };
        server.name = text("name");
        server.url = text("url");
        server.port = text("port");
        server.dir = text("dir");
        servers.push_back(server);
    }
    return true;
}

// A single patch name that is not a plain file name rejects the whole list, since leaving one
// entry out would skip a step in the patch order. A missing patch attribute counts as an empty
// name and is rejected too. fetch() treats the false result as a failed attempt and tries again.
bool GameFileUtils::parseVersionFile(const std::string& body, Version& announced, std::vector<VersionTag>& tags)
{
    tags.clear();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("update");
    if (!root)
        return false;
    const char* ver = root->Attribute("ver");
    announced = Version(ver ? ver : "");
    for (auto* entry = root->FirstChildElement("vision"); entry; entry = entry->NextSiblingElement("vision")) {
        const char* name = entry->Attribute("name");
        const char* patch = entry->Attribute("patch");
        const char* md5 = entry->Attribute("md5");
        if (!plainFileName(patch ? patch : "")) {
            kite::log("Update list refused: patch name \"%s\" is not a plain file name", patch ? patch : "");
            tags.clear();
            return false;
        }
        tags.push_back(VersionTag{Version(name ? name : ""), patch ? patch : "", md5 ? md5 : ""});
    }
    return true;
}

// Fills lists without touching the updater's own lists, so it can run on the worker. A false
// result has two meanings: with lists.failure set there is an error for applyLists to report, and
// with it empty the check ends quietly, as when an address is not configured or the owner is
// leaving. "1" stands for the server list and "2" for the version file.
bool GameFileUtils::fetchLists(Lists& lists)
{
    if (_serverListUrl.empty() || _transferLost)
        return false;
    // Every server the check leads to is judged before anything is fetched, so a refused one leaves
    // the store and the storage folder as they were.
    for (const std::string* url : {&_serverListUrl, &_versionFileUrl, &_packageUrl}) {
        if (!url->empty() && !allowed(*url)) {
            lists.failure = kRefusedServer;
            return false;
        }
    }
    const Fetched servers =
        fetch(_serverListUrl, [&lists](const std::string& body) { return parseServerList(body, lists.servers); });
    if (servers != Fetched::OK) {
        if (!_stopping)
            lists.failure = servers == Fetched::REFUSED ? kRefusedServer : "1";
        return false;
    }
    // Set before the version file is tried, so that applyLists can tell a usable server list from
    // none.
    lists.serversFetched = true;
    if (_versionFileUrl.empty())
        return false;
    const Fetched versions = fetch(_versionFileUrl, [&lists](const std::string& body) {
        return parseVersionFile(body, lists.announced, lists.tags);
    });
    if (versions != Fetched::OK) {
        if (!_stopping)
            lists.failure = versions == Fetched::REFUSED ? kRefusedServer : "2";
        return false;
    }
    return true;
}

// Takes over the fetched lists and decides what follows; true means that patches have to be
// downloaded. It writes the stored versions and may wipe the storage folder, so update() has it
// run on the main thread.
bool GameFileUtils::applyLists(Lists& lists, bool fetched)
{
    // A server list that came keeps its place even when the version file did not.
    if (lists.serversFetched)
        _serverList = std::move(lists.servers);
    if (!lists.failure.empty()) {
        postError(NETWORK, lists.failure);
        _transferLost = true;
        return false;
    }
    if (!fetched)
        return false;
    const Version announced = lists.announced;
    {
        std::lock_guard<std::mutex> hold(_lock);
        _versionList.clear();
        _versionList.version = announced;
        for (const auto& tag : lists.tags)
            _versionList.add(new VersionTag(tag));
    }
    // The announced version has risen since an earlier check by this updater: after 1.2.0 was
    // seen, an answer of 1.3.0 ends here with "4". _serverVersion keeps the older value, so the
    // next check compares against it again.
    if (!_serverVersion.toString().empty() && _serverVersion < announced) {
        postError(NETWORK, "4");
        return false;
    }
    _serverVersion = announced;
    // Assigning empty text keeps the previous value, so an unreadable or blank version file does
    // not erase a known install version.
    _installVersion = trimmed(kite::FileUtils::getInstance()->getStringFromFile("version.txt"));

    auto* store = kite::UserDefault::getInstance();
    const std::string installKey = versionKey("install-version-code");
    const std::string installText = store->getStringForKey(installKey.c_str(), "");
    // The installed package differs from the one recorded, or none was recorded, so patches in
    // storage belong to another base and are removed. The key is written after the wipe, so that a
    // run ended between the two wipes again next time.
    if (installText.empty() || installText != _installVersion.toString()) {
        wipeStorage();
        store->setStringForKey(installKey.c_str(), _installVersion.toString());
    }
    const std::string currentText = store->getStringForKey(versionKey("current-version-code").c_str(), "");
    const Version current(currentText);
    if (current < _serverVersion) {
        // Nothing was patched yet and the package is already as new as the server. With install
        // and server both at 1.3.0, that version is recorded as downloaded and current and no
        // download starts; with install at 1.2.0 the method returns true instead.
        if (currentText.empty() && !(_installVersion < _serverVersion)) {
            store->setStringForKey(versionKey("downloaded-version-code").c_str(), _installVersion.toString());
            store->setStringForKey(versionKey("current-version-code").c_str(), _installVersion.toString());
            postError(NO_NEW_VERSION, "version:" + _serverVersion.toString());
            return false;
        }
        return true;
    }
    postError(NO_NEW_VERSION, "version:" + _installVersion.toString());
    return false;
}

// Does both halves on the calling thread, so it blocks for as long as the network takes, unlike
// update().
bool GameFileUtils::checkUpdate()
{
    Lists lists;
    const bool fetched = fetchLists(lists);
    return applyLists(lists, fetched);
}

// The version keys are emptied before the files go. In the other order, a run cut short could
// leave a stored version that claims patches no longer on disk.
void GameFileUtils::wipeStorage()
{
    deleteVersion();
    const std::string storage = getStoragePath();
    kite::FileUtils::getInstance()->removeDirectory(storage);
    makeFolders(storage);
}

// Returns at once when a run is in progress or an address is missing. The test and the setting of
// _busy share one lock, so two callers cannot both start a worker.
void GameFileUtils::update()
{
    {
        std::lock_guard<std::mutex> hold(_lock);
        if (_busy)
            return;
        _busy = true;
    }
    if (_versionFileUrl.empty() || _packageUrl.empty()) {
        std::lock_guard<std::mutex> hold(_lock);
        _busy = false;
        return;
    }
    // Clears the mark of an earlier onExit, which would otherwise end the new run before its first
    // fetch.
    _stopping = false;
    // The worker holds the updater until its last posted call has run on the main thread.
    retain();
    std::thread(&GameFileUtils::checkAndDownload, this).detach();
}

void GameFileUtils::checkAndDownload()
{
    _workerThread = std::this_thread::get_id();
    // The lists are fetched here, where a silent server stalls nobody; what they decide reads and
    // writes the store and the storage folder, so it runs on the main thread while this one waits.
    Lists lists;
    const bool fetched = fetchLists(lists);
    bool due = false;
    if (!_stopping) {
        // Locals can be captured by reference here because runOnMainThread returns after the call
        // has finished, not before.
        runOnMainThread([this, &lists, fetched, &due] {
            if (_stopping)
                return;
            due = applyLists(lists, fetched);
            if (due) {
                const std::string downloaded = kite::UserDefault::getInstance()->getStringForKey(
                    versionKey("downloaded-version-code").c_str(), "");
                std::lock_guard<std::mutex> hold(_lock);
                _downloadedVersion = downloaded;
            }
        });
    }
    // From here downloadAndUncompress clears _busy and queues the release. The lines after this
    // block do the same for a run without a download, so the retain in update() is matched once on
    // either path.
    if (due && !_stopping) {
        downloadAndUncompress();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(_lock);
        _busy = false;
    }
    scheduler()->performFunctionInEngineThread([this] { release(); });
}

void GameFileUtils::onExit()
{
    // The owner is leaving: a running download stops at its next chunk and reports nothing more.
    _stopping = true;
    Node::onExit();
}

// ---- worker

void GameFileUtils::runOnMainThread(const std::function<void()>& call)
{
    // Queues the call and waits until it has run. This is for the worker: on the main thread the
    // wait would hold up the very thread that has to run the queued call.
    struct Done
    {
        std::mutex lock;
        std::condition_variable ready;
        bool done = false;
    };
    // Shared because the worker may wake and return while the main thread is still inside
    // notify_all or releasing the mutex; a local of this function would be gone by then.
    auto done = std::make_shared<Done>();
    scheduler()->performFunctionInEngineThread([done, call] {
        call();
        std::lock_guard<std::mutex> hold(done->lock);
        done->done = true;
        done->ready.notify_all();
    });
    std::unique_lock<std::mutex> hold(done->lock);
    // The predicate covers a call that finished before the wait began, when the notification has
    // already passed.
    done->ready.wait(hold, [&] { return done->done; });
}

// Returns once both keys are written and flushed. The caller counts on that: it deletes the
// archive afterwards, when the patch is already on record.
void GameFileUtils::storeVersions(const std::string& version)
{
    const std::string downloadedKey = versionKey("downloaded-version-code");
    const std::string currentKey = versionKey("current-version-code");
    runOnMainThread([downloadedKey, currentKey, version] {
        auto* store = kite::UserDefault::getInstance();
        store->setStringForKey(downloadedKey.c_str(), version);
        store->setStringForKey(currentKey.c_str(), version);
        store->flush();
    });
}

void GameFileUtils::downloadAndUncompress()
{
    _workerThread = std::this_thread::get_id();
    VersionTag* entry = nullptr;
    {
        std::lock_guard<std::mutex> hold(_lock);
        const std::string from = !_downloadedVersion.empty() ? _downloadedVersion : _installVersion.toString();
        // Finds the first patch to apply. With tags 1.1.0, 1.2.0 and 1.3.0 and 1.1.0 already
        // downloaded, work starts at 1.2.0. An install version of 1.0.0 is not listed, so the
        // cursor rests on the first tag and work starts at 1.1.0.
        entry = _versionList.setCurrentVersion(from) ? _versionList.next() : _versionList.current();
        _currentTag = entry;
    }
    bool ok = true;
    while (entry && ok && !_stopping) {
        // Tags beyond the announced version are left alone. ok stays true, so ending here still
        // counts as success.
        if (entry->version > _serverVersion)
            break;
        std::string storage = getStoragePath();
        const std::string local = storage + entry->patch;
        // downLoad() reports its own failures, so nothing is posted here; the checks further down
        // post theirs.
        if (!downLoad(entry)) {
            std::remove(local.c_str());
            ok = false;
            break;
        }
        // The stop may have come after the last byte, when the transfer itself still succeeded.
        // Unpacking is not started then.
        if (_stopping) {
            std::remove(local.c_str());
            ok = false;
            break;
        }
        if (!entry->md5.empty()) {
            std::string digest;
            // A digest that cannot be computed is no proof: the archive fails.
            if (!MD5File(local.c_str(), digest) || strcasecmp(digest.c_str(), entry->md5.c_str()) != 0) {
                postError(NETWORK, "3");
                std::remove(local.c_str());
                ok = false;
                break;
            }
        }
        if (!uncompress(entry)) {
            postError(UNCOMPRESS, entry->patch);
            std::remove(local.c_str());
            ok = false;
            break;
        }
        const std::string version = entry->version.toString();
        {
            std::lock_guard<std::mutex> hold(_lock);
            _downloadedVersion = version;
        }
        // The order is swap, record, delete. If the process ends after the swap but before the
        // record, the next run starts from the older version and applies the same patch again.
        storeVersions(version);
        std::remove(local.c_str());
        // The entry and _currentTag move on together under the lock, because progressFunc reads
        // _currentTag to name the patch.
        std::lock_guard<std::mutex> hold(_lock);
        entry = _currentTag = _versionList.next();
    }
    if (_stopping)
        ok = false;
    {
        // Cleared on failure as well, where postSuccess does not run, so that update() can be
        // called again.
        std::lock_guard<std::mutex> hold(_lock);
        _busy = false;
    }
    if (ok)
        postSuccess();
    // The last use of the updater by this thread: the release runs on the main thread.
    scheduler()->performFunctionInEngineThread([this] { release(); });
}

// Receives each chunk of an archive. Returning fewer bytes than were offered makes curl end the
// transfer with a write error, which serves both for a stop request and for a full disk.
size_t GameFileUtils::writeFunc(char* data, size_t size, size_t count, void* self)
{
    auto* me = static_cast<GameFileUtils*>(self);
    if (me->_stopping)
        return 0;
    FILE* file = static_cast<FILE*>(me->_transferFile);
    // The status is known when the first chunk arrives, so it is looked at once per attempt,
    // before anything is written.
    if (!me->_attemptStarted) {
        me->_attemptStarted = true;
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(me->_transfer), CURLINFO_RESPONSE_CODE, &status);
        // A server that ignores the range sends the whole file again: start it over.
        if (me->_resumeFrom > 0 && status == 200) {
            // After a resume from byte 5000, status 200 means that the data starts at byte 0
            // again. Without the truncation the whole archive would be written behind the 5000
            // bytes already there. The flush comes first so that no buffered bytes land in the
            // file after it was emptied.
            if (std::fflush(file) != 0 || ftruncate(fileno(file), 0) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
                return 0;
            me->_bytesWritten = 0;
        }
    }
    const size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, file) != bytes)
        return 0;
    // This count is also the offset from which downLoad() resumes, so it has to match what was
    // written to the file.
    me->_bytesWritten += static_cast<long long>(bytes);
    return bytes;
}

int GameFileUtils::progressFunc(void* self, long long total, long long now, long long, long long)
{
    auto* me = static_cast<GameFileUtils*>(self);
    if (me->_stopping)
        return 1;
    // 512 of 2048 bytes give 25. While the total is unknown it is 0, and the result stays 0
    // instead of dividing by it.
    const int percent = total > 0 ? static_cast<int>(static_cast<double>(now) / static_cast<double>(total) * 100) : 0;
    // curl calls far more often than the percentage changes, and without this test each call would
    // queue a report on the main thread.
    if (percent == me->_lastPercent)
        return 0;
    me->_lastPercent = percent;
    std::string text;
    {
        std::lock_guard<std::mutex> hold(me->_lock);
        if (me->_currentTag)
            text = me->_currentTag->patch + "|" + me->_currentTag->version.toString();
    }
    me->postProgress(percent, text);
    return 0;
}

// Fetches one archive into the storage folder: one attempt from the start, then up to five more
// that resume. The file stays open across attempts, and on failure the caller deletes it. An error
// is posted for each failure except a null entry or a stop.
bool GameFileUtils::downLoad(const VersionTag* entry)
{
    if (!entry)
        return false;
    const std::string url = _packageUrl + entry->patch;
    if (!allowed(url)) {
        postError(NETWORK, kRefusedServer);
        return false;
    }
    const std::string local = getStoragePath() + entry->patch;
    FILE* file = std::fopen(local.c_str(), "wb");
    if (!file) {
        postError(CREATE_FILE, local);
        return false;
    }
    _transferFile = file;
    bool refused = false;
    // A fresh handle per attempt: a reused one carries the last response's headers into the next
    // transfer, where a hostile response reads them after they were freed.
    auto perform = [&](long long from) {
        CURL* curl = curl_easy_init();
        if (!curl)
            return CURLE_FAILED_INIT;
        _transfer = curl;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        if (!_caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, _caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFunc);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressFunc);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // An error page is not the archive.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        // Zero asks for the whole archive; a larger value asks the server to continue from that
        // byte.
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(from));
        // writeFunc reads both values at the first chunk, so they have to be set before the
        // transfer starts.
        _resumeFrom = from;
        _attemptStarted = false;
        const CURLcode result = curl_easy_perform(curl);
        // Bytes from anywhere a redirect led are not the archive.
        char* finalUrl = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalUrl);
        // Once set, this stays set and ends the retry loop, even if the transfer that was
        // redirected had succeeded.
        refused = refused || !allowed(url, finalUrl ? finalUrl : url);
        _transfer = nullptr;
        curl_easy_cleanup(curl);
        return result;
    };
    _bytesWritten = 0;
    CURLcode result = perform(0);
    for (int retry = 0; retry < 5 && result != CURLE_OK && !_stopping && !refused; ++retry) {
        // Pushes buffered bytes out before the file may be cut through its descriptor, which knows
        // nothing of the stream's buffer.
        std::fflush(file);
        // Refused by the library when a resume is answered without a range: fetch it whole again.
        if (result == CURLE_RANGE_ERROR) {
            // Giving up here keeps the range error in result, so the download is reported as
            // failed below.
            if (ftruncate(fileno(file), 0) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
                break;
            _bytesWritten = 0;
        }
        // If the connection dropped after 3000 bytes, this asks for the rest from byte 3000.
        result = perform(_bytesWritten);
    }
    // Closing writes out the last buffered bytes, so a failure here, on a full disk for instance,
    // means that the archive is incomplete.
    const bool closed = std::fclose(file) == 0;
    _transferFile = nullptr;
    if (refused) {
        postError(NETWORK, kRefusedServer);
        return false;
    }
    if (result != CURLE_OK || !closed) {
        if (!_stopping)
            postError(NETWORK, entry->patch);
        return false;
    }
    _bytesWritten = 0;
    return true;
}

namespace {

// Unpacks an open archive over `staging`; false at the first entry that cannot be written or that
// would land outside it. Files are replaced, never written through: staging shares them with the
// installed tree by hard links.
bool unpackInto(unzFile zip, const std::string& staging)
{
    // staging has to end in a slash, since entry names are appended to it directly. After a false
    // result the tree is half patched, and the caller discards it.
    unz_global_info global;
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK)
        return false;
    if (global.number_entry == 0)
        return true;
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return false;
    std::vector<char> buffer(8192);
    for (uLong i = 0; i < global.number_entry; ++i) {
        unz_file_info info;
        char name[512];
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        const std::string entryName = name;
        if (!safeEntryName(entryName))
            return false;
        const std::string target = staging + entryName;
        // Archives made on Unix keep the file mode in the upper 16 bits of the external
        // attributes, and its type bits tell a symbolic link from a file.
        const bool isLink = ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
        if (entryName.back() == '/') {
            makeFolder(target);
        } else {
            if (unzOpenCurrentFile(zip) != UNZ_OK)
                return false;
            // ENOENT just means that the patch brings a file the installed tree did not have.
            if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
                unzCloseCurrentFile(zip);
                return false;
            }
            std::string linkTarget;
            FILE* out = isLink ? nullptr : std::fopen(target.c_str(), "wb");
            if (!isLink && !out) {
                unzCloseCurrentFile(zip);
                return false;
            }
            int got = 0;
            bool written = true;
            // The content of a link entry is the path it points to, so it is collected as text
            // instead of being written to a file.
            while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
                if (isLink)
                    linkTarget.append(buffer.data(), static_cast<size_t>(got));
                else if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
                    written = false;
            }
            if (out && std::fclose(out) != 0)
                written = false;
            // Closing an entry that was read to its end also checks its CRC, so damaged content
            // shows up here.
            if (unzCloseCurrentFile(zip) != UNZ_OK)
                written = false;
            if (got < 0 || !written)
                return false;
            // A link may only point at something beside it below the folder.
            if (isLink && (!safeEntryName(linkTarget) || ::symlink(linkTarget.c_str(), target.c_str()) != 0))
                return false;
        }
        if (i + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK)
            return false;
    }
    return true;
}

// Rebuilds the installed tree under `staging` with hard links (folders made, links copied),
// leaving out the archive being unpacked.
bool mirrorTree(const std::string& storage, const std::string& staging, const std::string& archive)
{
    // Folders are visited before what they contain, so the parent of each new path already exists.
    // With storage "/data/pkg/", the file "/data/pkg/res/a.png" is linked as
    // "/data/pkg.staging/res/a.png". Hard links copy no data but need both trees on one file
    // system. An iteration error ends the loop and is returned at the bottom.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(storage, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& from = it->path();
        if (from == fs::path(archive))
            continue;
        const fs::path to = fs::path(staging) / fs::relative(from, storage, error);
        if (error)
            return false;
        // Looks at the link itself rather than its target, so a link to a folder is copied as a
        // link and not rebuilt as a folder.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if (fs::is_symlink(status)) {
            const fs::path target = fs::read_symlink(from, error);
            if (error || ::symlink(target.c_str(), to.c_str()) != 0)
                return false;
        } else if (fs::is_directory(status)) {
            if (!makeFolder(to.string()))
                return false;
        } else if (::link(from.c_str(), to.c_str()) != 0) {
            return false;
        }
    }
    return !error;
}

} // namespace

bool GameFileUtils::uncompress(const VersionTag* entry)
{
    if (!entry)
        return false;
    const std::string storage = getStoragePath();
    // Without the final slash, "/data/pkg/" gives the sibling "/data/pkg.staging/". With it,
    // staging would lie inside the storage folder and the mirror would walk into its own output.
    const std::string base = storage.substr(0, storage.size() - 1);
    const std::string archive = storage + entry->patch;
    // The new tree is built beside the installed one and swapped in with one atomic exchange, so a
    // failed or killed unpack leaves the installed files as they were.
    const std::string staging = base + ".staging/";
    std::error_code ignored;
    // A kill between the exchange below and the archive's move back leaves the archive in the
    // staging folder: it is taken back before the folder goes.
    struct stat info;
    if (::stat(archive.c_str(), &info) != 0)
        ::rename((staging + entry->patch).c_str(), archive.c_str());
    fs::remove_all(staging, ignored);
    unzFile zip = unzOpen(archive.c_str());
    if (!zip)
        return false;
    // The order matters: the mirror supplies the files that the patch leaves alone, and unpacking
    // then replaces or adds the rest. A failed step skips those after it.
    bool ok = makeFolder(staging) && mirrorTree(storage, staging, archive) && unpackInto(zip, staging);
    unzClose(zip);
    if (ok) {
        const std::string stagingBase = staging.substr(0, staging.size() - 1);
        // RENAME_EXCHANGE swaps two existing paths in one step, so the storage path is there at
        // every moment. Afterwards the staging name holds the old tree, along with the archive
        // that the mirror left out.
        ok = ::renameat2(AT_FDCWD, base.c_str(), AT_FDCWD, stagingBase.c_str(), RENAME_EXCHANGE) == 0;
        if (ok) {
            // The archive is still wanted by the caller, which deletes it.
            ::rename((stagingBase + "/" + entry->patch).c_str(), archive.c_str());
        }
    }
    // Removes the old tree after a swap, or the unfinished one after a failure. An error here is
    // ignored because the next unpack clears the same folder before it starts.
    fs::remove_all(staging, ignored);
    return ok;
}
