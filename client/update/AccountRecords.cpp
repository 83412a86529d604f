/*
 * Keeps the roles known on this device in a map keyed by uuid, moves them between that map and a
 * file of fixed-size records, and fills the shared login record from them. getRegistedInfoFromFile
 * has to succeed before saveRegistedInfoToFile writes anything, and one load allows one save. In
 * between, accounts are matched by server id together with the login's user id. The role last set
 * is also kept in the user defaults, apart from the file.
 */
#include "update/AccountRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Data.h"
#include "base/UserDefault.h"
#include "base/Value.h"
#include "platform/FileUtils.h"

namespace {

// Byte offsets in a record. The uuid takes 0 to 31, the role 33 to 54, the user id 55 to 86, the
// server id 88 to 91 and the job 92, which gives the 93 bytes of kRecordSize. Bytes 32 and 87
// belong to no field and are written as zero. Moving an offset makes existing files unreadable.
constexpr size_t kUuidAt = 0;
constexpr size_t kUuidSize = 32;
constexpr size_t kRoleAt = 33;
constexpr size_t kRoleSize = 22;
constexpr size_t kUserAt = 55;
constexpr size_t kUserSize = 32;
constexpr size_t kServerAt = 88;
constexpr size_t kJobAt = 92;

// Text ends at the first zero byte or at the field's full width, so a uuid that fills its 32 bytes
// needs no terminator.
std::string fieldText(const unsigned char* field, size_t size)
{
    size_t length = 0;
    while (length < size && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

// Adds no terminator or padding: the rest of the field must already be zero, as the caller's
// zeroed record makes it. Longer text is cut at the field's width.
void putText(unsigned char* field, size_t size, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

bool writeAll(int fd, const unsigned char* bytes, size_t size)
{
    // A write may take fewer bytes than asked, so the rest is sent from where it stopped; an
    // interrupting signal just repeats the call.
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

void LoginInfo::setServer(const GameFileUtils::GameServer& server)
{
    serverId = server.id;
    running = server.running;
    hot = server.hot;
    name = server.name;
    url = server.url;
    port = server.port;
    dir = server.dir;
}

uint16_t LoginInfo::getServerPort() const
{
    return static_cast<uint16_t>(kite::Value(port).asInt());
}

AccountRecords::AccountRecords(LoginInfo& login, ServerLookup servers) : _login(login), _servers(std::move(servers)) {}

std::string AccountRecords::filePath()
{
    return kite::FileUtils::getInstance()->getWritablePath() + "registed.data";
}

// Scans in uuid order and returns the first match. The pointer leads into _accounts, so it dies
// with its entry in deleteInvalidUser.
const LoginInfo* AccountRecords::findRegistedInfoByServerIndex(int serverId) const
{
    for (const auto& [uuid, account] : _accounts) {
        if (account.serverId == serverId && account.userId == _login.userId)
            return &account;
    }
    return nullptr;
}

void AccountRecords::setRegistedInfoData(const char* roleName, unsigned char job, unsigned char sex)
{
    _login.roleName = roleName ? roleName : "";
    _login.job = job;
    _login.sex = sex;
    auto* store = kite::UserDefault::getInstance();
    store->setStringForKey("morvi_name", _login.roleName);
    store->setIntegerForKey("morvi_job", job);
    store->setIntegerForKey("morvi_sex", sex);
    store->setStringForKey("morvi_host", _login.name);
    kite::Data uuid;
    uuid.copy(reinterpret_cast<const unsigned char*>(_login.uuid.data()), static_cast<ssize_t>(_login.uuid.size()));
    store->setDataForKey("morvi_uuid", uuid);
    // The login's uuid must be set by now, since it becomes the key; an entry already under it is
    // replaced. The file changes at the next save, not here.
    _accounts[_login.uuid] = _login;
}

void AccountRecords::deleteInvalidUser(int serverId)
{
    // Erasing by account->uuid works because both places that add entries store the key in the
    // account's uuid as well.
    if (const LoginInfo* account = findRegistedInfoByServerIndex(serverId))
        _accounts.erase(account->uuid);
}

void AccountRecords::fillLoginInfoForServer(int serverId)
{
    if (const LoginInfo* account = findRegistedInfoByServerIndex(serverId)) {
        // The copy below replaces the whole login record, and the file holds neither of these two
        // values, so they are carried across it.
        const unsigned char osType = _login.osType;
        const unsigned char platformNumber = _login.platformNumber;
        _login = *account;
        _login.osType = osType;
        _login.platformNumber = platformNumber;
        return;
    }
    if (const GameFileUtils::GameServer* server = _servers ? _servers(serverId) : nullptr)
        _login.setServer(*server);
}

void AccountRecords::readLastAccount()
{
    auto* store = kite::UserDefault::getInstance();
    _login.roleName = store->getStringForKey("morvi_name", "");
    _login.job = static_cast<unsigned char>(store->getIntegerForKey("morvi_job", 0));
    _login.sex = static_cast<unsigned char>(store->getIntegerForKey("morvi_sex", 0));
    const kite::Data uuid = store->getDataForKey("morvi_uuid", kite::Data());
    _login.uuid.assign(reinterpret_cast<const char*>(uuid.getBytes()), static_cast<size_t>(uuid.getSize()));
}

bool AccountRecords::getRegistedInfoFromFile()
{
    _fileOpen = false;
    const std::string path = filePath();
    // O_CREAT makes a first run succeed with an empty file and no accounts.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    unsigned char record[kRecordSize];
    for (;;) {
        size_t have = 0;
        while (have < kRecordSize) {
            const ssize_t got = ::read(fd, record + have, kRecordSize - have);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            have += static_cast<size_t>(got);
        }
        if (have < kRecordSize)
            break;
        const std::string key = fieldText(record + kUuidAt, kUuidSize);
        LoginInfo& account = _accounts[key];
        account.uuid = key;
        account.roleName = fieldText(record + kRoleAt, kRoleSize);
        account.userId = fieldText(record + kUserAt, kUserSize);
        account.job = record[kJobAt];
        // Little-endian whatever the processor: bytes 2C 01 00 00 give 0x012C, which is 300.
        const int32_t serverId = static_cast<int32_t>(
            static_cast<uint32_t>(record[kServerAt]) | static_cast<uint32_t>(record[kServerAt + 1]) << 8 |
            static_cast<uint32_t>(record[kServerAt + 2]) << 16 | static_cast<uint32_t>(record[kServerAt + 3]) << 24);
        // A server no longer listed keeps the account under its id; the other fields stay.
        account.serverId = serverId;
        if (const GameFileUtils::GameServer* server = _servers ? _servers(serverId) : nullptr)
            account.setServer(*server);
    }
    ::close(fd);
    _fileOpen = true;
    return true;
}

int AccountRecords::saveRegistedInfoToFile()
{
    if (!_fileOpen)
        return 0;
    // Cleared before the write, so after a failed save too a fresh load is needed before the next
    // save does anything.
    _fileOpen = false;
    // A crash mid-write must not cost the accounts already saved: write aside, then rename.
    const std::string path = filePath();
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    bool ok = true;
    for (const auto& [uuid, account] : _accounts) {
        unsigned char record[kRecordSize] = {};
        putText(record + kUuidAt, kUuidSize, account.uuid);
        putText(record + kRoleAt, kRoleSize, account.roleName);
        putText(record + kUserAt, kUserSize, account.userId);
        const uint32_t serverId = static_cast<uint32_t>(account.serverId);
        for (int i = 0; i < 4; ++i)
            record[kServerAt + i] = static_cast<unsigned char>(serverId >> (8 * i));
        record[kJobAt] = account.job;
        if (!writeAll(fd, record, kRecordSize)) {
            ok = false;
            break;
        }
    }
    // The data has to reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    return 0;
}
