#include "base/UserDefault.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "base/Base64.h"
#include "base/Data.h"
#include "base/Log.h"

namespace kite {

UserDefault* UserDefault::_userDefault = nullptr;
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

constexpr const char* kStoreFileName = "UserDefault.store";
constexpr const char* kXMLFileName = "UserDefault.xml";
// Changes are written this long after the first unwritten one.
constexpr std::chrono::milliseconds kWriteDelay{1000};

// File layout, all numbers little-endian:
//   "KTUD", u32 version, u32 record count, records, u32 CRC-32 of everything before it.
// A record: u8 kind, u32 key length, key bytes, then the value: u8 for a boolean, i32, the
// IEEE bits of a float (u32) or a double (u64), or u32 length and bytes for strings and data.
constexpr char kMagic[4] = {'K', 'T', 'U', 'D'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::uint64_t kMaxFieldLength = 0xFFFFFFFFu;

// Guards _userDefault. Taken before a store's lock.
std::mutex s_instanceMutex;
// Guards the path settings and _filePath. Taken last, never held while taking another lock.
std::mutex s_pathMutex;

struct PathSettings
{
    std::string storagePath;
    std::string appName = "kite";
};

PathSettings& pathSettings()
{
    static PathSettings settings;
    return settings;
}

// ---- paths and files ----------------------------------------------------------

std::string joinPath(const std::string& dir, const char* name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

std::string parentDir(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// $<xdgVar> when it is an absolute path, else $HOME/<homeRelative>.
std::string baseDir(const char* xdgVar, const char* homeRelative)
{
    const char* xdg = std::getenv(xdgVar);
    if (xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"))
        home = h;
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()))
            if (pw->pw_dir)
                home = pw->pw_dir;
    }
    if (home.empty())
        home = ".";
    return joinPath(home, homeRelative);
}

std::string appDir(const std::string& base, const std::string& appName)
{
    return joinPath(joinPath(base, "kite"), appName.c_str());
}

bool makeDirs(const std::string& dir)
{
    if (dir.empty())
        return false;
    for (size_t pos = 1;; ++pos) {
        pos = dir.find('/', pos);
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class ReadResult
{
    Ok,
    Missing,
    Failed
};

// The old file's path is absolute, so plain file calls read it as the file utilities would.
bool isRegularFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Stands in for the file utilities' whole-file read.
ReadResult readWholeFile(const std::string& path, std::string* out)
{
    out->clear();
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    char buf[64 * 1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        out->append(buf, n);
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    return failed ? ReadResult::Failed : ReadResult::Ok;
}

// Writes the bytes to <path>.tmp, syncs them and renames the file over path, then syncs the
// folder so the rename itself survives a crash. Returns 0 or the errno of the failing step.
int writeFileAtomically(const std::string& path, const char* bytes, size_t size)
{
    const std::string dir = parentDir(path);
    if (!makeDirs(dir))
        return errno ? errno : EIO;
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int err = 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

// ---- values -------------------------------------------------------------------

enum class Kind : std::uint8_t
{
    Bool = 1,
    Integer = 2,
    Float = 3,
    Double = 4,
    String = 5,
    Data = 6
};

// Every number kind fits a double exactly; bytes hold strings and data.
struct Entry
{
    Kind kind = Kind::Integer;
    double number = 0;
    std::string bytes;

    bool isNumber() const { return kind != Kind::String && kind != Kind::Data; }
};

using EntryMap = std::map<std::string, Entry>;

int saturateInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

float narrowFloat(double d)
{
    // Out of float range the conversion is undefined; the nearest float value is infinity.
    if (d > static_cast<double>(FLT_MAX))
        return HUGE_VALF;
    if (d < -static_cast<double>(FLT_MAX))
        return -HUGE_VALF;
    return static_cast<float>(d);
}

// Text conversions never fail; out-of-range integers saturate instead of being undefined.
bool textToBool(const std::string& text)
{
    return text == "true";
}

int textToInt(const std::string& text)
{
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double textToDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// ---- the file format ----------------------------------------------------------

void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t crcOf(const char* bytes, size_t size)
{
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes), static_cast<z_size_t>(size)));
}

std::string encodeStore(const EntryMap& values)
{
    std::string out(kMagic, sizeof kMagic);
    putU32(out, kFormatVersion);
    putU32(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& kv : values) {
        const Entry& e = kv.second;
        out.push_back(static_cast<char>(e.kind));
        putU32(out, static_cast<std::uint32_t>(kv.first.size()));
        out += kv.first;
        switch (e.kind) {
        case Kind::Bool:
            out.push_back(e.number != 0 ? 1 : 0);
            break;
        case Kind::Integer:
            putU32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(e.number)));
            break;
        case Kind::Float: {
            const float f = static_cast<float>(e.number);
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            putU32(out, bits);
            break;
        }
        case Kind::Double: {
            std::uint64_t bits;
            std::memcpy(&bits, &e.number, sizeof bits);
            putU64(out, bits);
            break;
        }
        case Kind::String:
        case Kind::Data:
            putU32(out, static_cast<std::uint32_t>(e.bytes.size()));
            out += e.bytes;
            break;
        }
    }
    putU32(out, crcOf(out.data(), out.size()));
    return out;
}

class Reader
{
public:
    Reader(const std::string& bytes, size_t begin, size_t end) : _p(bytes.data()), _pos(begin), _end(end) {}

    bool atEnd() const { return _pos == _end; }

    bool u8(std::uint8_t* v)
    {
        if (_end - _pos < 1)
            return false;
        *v = static_cast<std::uint8_t>(_p[_pos++]);
        return true;
    }

    bool u32(std::uint32_t* v)
    {
        std::uint64_t wide;
        if (!little(4, &wide))
            return false;
        *v = static_cast<std::uint32_t>(wide);
        return true;
    }

    bool u64(std::uint64_t* v) { return little(8, v); }

    bool text(std::string* out)
    {
        std::uint32_t length;
        if (!u32(&length) || _end - _pos < length)
            return false;
        out->assign(_p + _pos, length);
        _pos += length;
        return true;
    }

private:
    bool little(size_t n, std::uint64_t* v)
    {
        if (_end - _pos < n)
            return false;
        std::uint64_t r = 0;
        for (size_t i = 0; i < n; ++i)
            r |= static_cast<std::uint64_t>(static_cast<unsigned char>(_p[_pos + i])) << (8 * i);
        _pos += n;
        *v = r;
        return true;
    }

    const char* _p;
    size_t _pos;
    size_t _end;
};

// Every length is checked against the bytes that remain; a bad file gives false, never a crash.
bool decodeStore(const std::string& bytes, EntryMap* out, const char** why)
{
    constexpr size_t kHeader = sizeof kMagic + 8;
    if (bytes.size() < kHeader + 4) {
        *why = "too short";
        return false;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        *why = "not a store file";
        return false;
    }
    const size_t end = bytes.size() - 4;
    std::uint32_t storedCrc;
    Reader(bytes, end, bytes.size()).u32(&storedCrc);
    if (storedCrc != crcOf(bytes.data(), end)) {
        *why = "checksum mismatch";
        return false;
    }
    Reader r(bytes, sizeof kMagic, end);
    std::uint32_t version, count;
    r.u32(&version);
    r.u32(&count);
    if (version != kFormatVersion) {
        *why = "unknown format version";
        return false;
    }
    *why = "damaged record";
    EntryMap values;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind;
        std::string key;
        Entry e;
        if (!r.u8(&kind) || !r.text(&key))
            return false;
        e.kind = static_cast<Kind>(kind);
        switch (e.kind) {
        case Kind::Bool: {
            std::uint8_t b;
            if (!r.u8(&b))
                return false;
            e.number = b ? 1 : 0;
            break;
        }
        case Kind::Integer: {
            std::uint32_t v;
            if (!r.u32(&v))
                return false;
            e.number = static_cast<std::int32_t>(v);
            break;
        }
        case Kind::Float: {
            std::uint32_t bits;
            if (!r.u32(&bits))
                return false;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            e.number = f;
            break;
        }
        case Kind::Double: {
            std::uint64_t bits;
            if (!r.u64(&bits))
                return false;
            std::memcpy(&e.number, &bits, sizeof e.number);
            break;
        }
        case Kind::String:
        case Kind::Data:
            if (!r.text(&e.bytes))
                return false;
            break;
        default:
            return false;
        }
        values[std::move(key)] = std::move(e);
    }
    if (!r.atEnd())
        return false;
    *out = std::move(values);
    return true;
}

// ---- the older XML file -------------------------------------------------------

enum class OldValue
{
    Missing, // no file, no such key, or a file we cannot use
    Empty,   // an element without content
    Found    // an element with content; its text is given
};

// Looks the key up in the older XML file, and removes the element when remove is set.
OldValue lookupOldXML(const char* key, bool remove, std::string* text)
{
    if (!key)
        return OldValue::Missing;
    const std::string path = UserDefault::getXMLFilePath();
    if (!isRegularFile(path))
        return OldValue::Missing;
    std::string content;
    readWholeFile(path, &content);
    if (content.empty()) {
        log("can not read xml file");
        return OldValue::Missing;
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(content.data(), content.size());
    tinyxml2::XMLElement* root = doc.Error() ? nullptr : doc.RootElement();
    if (!root) {
        log("read root node error");
        return OldValue::Missing;
    }
    if (!root->FirstChildElement()) {
        ::unlink(path.c_str());
        return OldValue::Missing;
    }
    tinyxml2::XMLElement* element = root->FirstChildElement(key);
    if (!element)
        return OldValue::Missing;
    OldValue result = OldValue::Empty;
    if (element->FirstChild()) {
        // Content that is not text (a child element) converts like empty text.
        const char* t = element->GetText();
        text->assign(t ? t : "");
        result = OldValue::Found;
    }
    if (remove) {
        root->DeleteChild(element);
        tinyxml2::XMLPrinter printer(nullptr, false);
        doc.Print(&printer);
        const int size = printer.CStrSize() - 1;
        if (const int err = writeFileAtomically(path, printer.CStr(), size > 0 ? static_cast<size_t>(size) : 0))
            log("UserDefault: could not rewrite %s: %s", path.c_str(), std::strerror(err));
    }
    return result;
}

} // namespace

// ---- the store ------------------------------------------------------------------

// The typed map and its file. One mutex guards the map and the file's state; the file is
// written with the lock released, one writer at a time, so readers never wait for the disk.
class UserDefault::Store
{
public:
    explicit Store(std::string path) : _path(std::move(path)) { load(); }

    ~Store()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            _stopping = true;
        }
        _cv.notify_all();
        if (_flusher.joinable())
            _flusher.join();
        std::unique_lock<std::mutex> lock(mutex);
        writeNow(lock);
    }

    // Call with the lock held.
    void changed()
    {
        if (_dirty)
            return; // the writer already has a time for these changes
        _dirty = true;
        _due = std::chrono::steady_clock::now() + kWriteDelay;
        if (!_flusher.joinable() && !_noFlusher) {
            try {
                _flusher = std::thread(&Store::flusherLoop, this);
            } catch (const std::system_error&) {
                // Without the thread, changes are still written by flush, destroyInstance and at exit.
                _noFlusher = true;
                log("UserDefault: no background writer; changes are written on flush");
            }
        }
        _cv.notify_all();
    }

    // Writes the map when it has unwritten changes. Call with the lock held; it is released
    // while the file is written and held again on return.
    void writeNow(std::unique_lock<std::mutex>& lock)
    {
        _cv.wait(lock, [this] { return !_writing; });
        if (!_dirty)
            return;
        _writing = true;
        _dirty = false;
        const std::string bytes = encodeStore(values);
        lock.unlock();
        const int err = writeFileAtomically(_path, bytes.data(), bytes.size());
        lock.lock();
        _writing = false;
        if (err) {
            // Keep the changes and try again later; say so once per run of failures.
            if (!_dirty) {
                _dirty = true;
                _due = std::chrono::steady_clock::now() + kWriteDelay;
            }
            if (!_failing)
                log("UserDefault: could not write %s: %s", _path.c_str(), std::strerror(err));
            _failing = true;
        } else {
            _failing = false;
        }
        _cv.notify_all();
    }

    std::mutex mutex;
    EntryMap values;

private:
    void load()
    {
        std::string bytes;
        const ReadResult read = readWholeFile(_path, &bytes);
        if (read == ReadResult::Missing)
            return;
        const char* why = "unreadable";
        if (read == ReadResult::Ok && decodeStore(bytes, &values, &why))
            return;
        // Start empty, but keep the old file for whoever wants to look at it.
        const std::string aside = _path + ".bad";
        if (::rename(_path.c_str(), aside.c_str()) == 0)
            log("UserDefault: %s is %s; kept as %s, starting empty", _path.c_str(), why, aside.c_str());
        else
            log("UserDefault: %s is %s and could not be moved aside (%s); starting empty", _path.c_str(), why,
                std::strerror(errno));
    }

    void flusherLoop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            _cv.wait(lock, [this] { return _stopping || _dirty; });
            if (_stopping)
                return;
            if (_cv.wait_until(lock, _due, [this] { return _stopping || !_dirty; }))
                continue;
            writeNow(lock);
        }
    }

    const std::string _path;
    std::condition_variable _cv;
    std::thread _flusher;
    std::chrono::steady_clock::time_point _due;
    bool _dirty = false;
    bool _writing = false;
    bool _stopping = false;
    bool _failing = false;
    bool _noFlusher = false;
};

namespace {

Entry numberEntry(Kind kind, double number)
{
    Entry e;
    e.kind = kind;
    e.number = number;
    return e;
}

Entry bytesEntry(Kind kind, const char* bytes, size_t size)
{
    Entry e;
    e.kind = kind;
    if (bytes && size > 0)
        e.bytes.assign(bytes, size);
    return e;
}

const Entry* find(const EntryMap& values, const char* key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

// Removes the key from the older file, then stores the entry. Call with the store's lock held.
template <typename Store> void put(Store& store, const char* key, Entry entry)
{
    if (entry.bytes.size() > kMaxFieldLength || std::strlen(key) > kMaxFieldLength) {
        log("UserDefault: value of %.64s is too large to store", key);
        return;
    }
    std::string ignored;
    lookupOldXML(key, true, &ignored);
    store.values[key] = std::move(entry);
    store.changed();
}

// The getters' first step. When the older file holds the key with content that converts, the
// value moves into the store and true is returned; an element without content is dropped from
// the file. convert(text, &entry) gives false for text that must stay in the file.
// Call with the store's lock held.
template <typename Store, typename Convert> bool takeFromOldXML(Store& store, const char* key, Convert convert)
{
    std::string text;
    switch (lookupOldXML(key, false, &text)) {
    case OldValue::Found: {
        Entry entry;
        if (!convert(text, &entry))
            return false;
        put(store, key, std::move(entry));
        return true;
    }
    case OldValue::Empty:
        lookupOldXML(key, true, &text);
        return false;
    case OldValue::Missing:
        break;
    }
    return false;
}

// The read shared by the typed getters. A value still in the older file is converted by
// fromText(text, &entry, &value), moved into the store and written out at once; otherwise a stored
// entry gives fromEntry(entry, defaultValue), and no entry the default.
template <typename T, typename Store, typename FromText, typename FromEntry>
T readForKey(UserDefault& owner, Store& store, const char* key, const T& defaultValue, FromText fromText,
             FromEntry fromEntry)
{
    if (!key)
        return defaultValue;
    std::unique_lock<std::mutex> lock(store.mutex);
    T value{};
    if (takeFromOldXML(store, key,
                       [&](const std::string& text, Entry* entry) { return fromText(text, entry, &value); })) {
        lock.unlock();
        owner.flush();
        return value;
    }
    const Entry* e = find(store.values, key);
    return e ? fromEntry(*e, defaultValue) : defaultValue;
}

// Numbers read from a number entry through fromNumber or from text through fromText; data reads
// as the default.
template <typename T, typename Store, typename FromText, typename FromNumber>
T readNumberForKey(UserDefault& owner, Store& store, const char* key, T defaultValue, Kind kind, FromText fromText,
                   FromNumber fromNumber)
{
    return readForKey(
        owner, store, key, defaultValue,
        [&](const std::string& text, Entry* entry, T* value) {
            *value = fromText(text);
            *entry = numberEntry(kind, *value);
            return true;
        },
        [&](const Entry& e, T fallback) -> T {
            if (e.kind == Kind::Data)
                return fallback;
            return e.isNumber() ? fromNumber(e.number) : fromText(e.bytes);
        });
}

} // namespace

// ---- instance -------------------------------------------------------------------

UserDefault::UserDefault() : _store(new (std::nothrow) Store(getStorageFilePath())) {}

UserDefault::~UserDefault()
{
    delete _store;
}

UserDefault* UserDefault::getInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceMutex);
    if (_userDefault)
        return _userDefault;
    initXMLFilePath();
    UserDefault* instance = new (std::nothrow) UserDefault();
    if (instance && !instance->_store) {
        delete instance;
        instance = nullptr;
    }
    _userDefault = instance;
    static bool atExitRegistered = false;
    if (instance && !atExitRegistered) {
        atExitRegistered = true;
        std::atexit([] {
            std::lock_guard<std::mutex> g(s_instanceMutex);
            if (_userDefault)
                _userDefault->flush();
        });
    }
    return _userDefault;
}

void UserDefault::destroyInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceMutex);
    delete _userDefault;
    _userDefault = nullptr;
}

void UserDefault::initXMLFilePath()
{
    std::lock_guard<std::mutex> guard(s_pathMutex);
    if (_isFilePathInitialized)
        return;
    _filePath = joinPath(appDir(baseDir("XDG_CACHE_HOME", ".cache"), pathSettings().appName), kXMLFileName);
    _isFilePathInitialized = true;
}

bool UserDefault::isXMLFileExist()
{
    return isRegularFile(getXMLFilePath());
}

std::string UserDefault::getXMLFilePath()
{
    std::lock_guard<std::mutex> guard(s_pathMutex);
    return _filePath;
}

void UserDefault::setStoragePath(const std::string& dir)
{
    std::lock_guard<std::mutex> guard(s_pathMutex);
    pathSettings().storagePath = dir;
}

void UserDefault::setAppName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(s_pathMutex);
    pathSettings().appName = name.empty() ? "kite" : name;
}

void UserDefault::setXMLFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(s_pathMutex);
    _filePath = path;
    _isFilePathInitialized = true;
}

std::string UserDefault::getStorageFilePath()
{
    std::lock_guard<std::mutex> guard(s_pathMutex);
    const PathSettings& s = pathSettings();
    const std::string dir =
        s.storagePath.empty() ? appDir(baseDir("XDG_DATA_HOME", ".local/share"), s.appName) : s.storagePath;
    return joinPath(dir, kStoreFileName);
}

// ---- getters --------------------------------------------------------------------

bool UserDefault::getBoolForKey(const char* key)
{
    return getBoolForKey(key, false);
}
int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}
float UserDefault::getFloatForKey(const char* key)
{
    return getFloatForKey(key, 0.0f);
}
double UserDefault::getDoubleForKey(const char* key)
{
    return getDoubleForKey(key, 0.0);
}
std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, "");
}
Data UserDefault::getDataForKey(const char* key)
{
    return getDataForKey(key, Data::Null);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    return readNumberForKey(*this, *_store, key, defaultValue, Kind::Bool, textToBool,
                            [](double number) { return number != 0; });
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    return readNumberForKey(*this, *_store, key, defaultValue, Kind::Integer, textToInt, saturateInt);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    return readNumberForKey(
        *this, *_store, key, defaultValue, Kind::Float,
        [](const std::string& text) { return narrowFloat(textToDouble(text)); }, narrowFloat);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    return readNumberForKey(*this, *_store, key, defaultValue, Kind::Double, textToDouble,
                            [](double number) { return number; });
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    return readForKey(
        *this, *_store, key, defaultValue,
        [](const std::string& text, Entry* entry, std::string* value) {
            *value = text;
            *entry = bytesEntry(Kind::String, text.data(), text.size());
            return true;
        },
        [](const Entry& e, const std::string& fallback) { return e.kind == Kind::String ? e.bytes : fallback; });
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    return readForKey(
        *this, *_store, key, defaultValue,
        [](const std::string& text, Entry* entry, Data* value) {
            unsigned char* decoded = nullptr;
            const int length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<unsigned int>(text.size()), &decoded);
            if (!decoded)
                return false;
            value->fastSet(decoded, length);
            *entry = bytesEntry(Kind::Data, reinterpret_cast<const char*>(decoded), static_cast<size_t>(length));
            return true;
        },
        [](const Entry& e, const Data& fallback) {
            if (e.kind != Kind::Data)
                return fallback;
            Data copy;
            copy.copy(reinterpret_cast<const unsigned char*>(e.bytes.data()), static_cast<ssize_t>(e.bytes.size()));
            return copy;
        });
}

// ---- setters --------------------------------------------------------------------

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> guard(_store->mutex);
    put(*_store, key, numberEntry(Kind::Bool, value ? 1 : 0));
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> guard(_store->mutex);
    put(*_store, key, numberEntry(Kind::Integer, value));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> guard(_store->mutex);
    put(*_store, key, numberEntry(Kind::Float, value));
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> guard(_store->mutex);
    put(*_store, key, numberEntry(Kind::Double, value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> guard(_store->mutex);
    put(*_store, key, bytesEntry(Kind::String, value.data(), value.size()));
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> guard(_store->mutex);
    put(*_store, key,
        bytesEntry(Kind::Data, reinterpret_cast<const char*>(value.getBytes()),
                   value.getSize() > 0 ? static_cast<size_t>(value.getSize()) : 0));
}

void UserDefault::flush()
{
    std::unique_lock<std::mutex> lock(_store->mutex);
    _store->writeNow(lock);
}

} // namespace kite
