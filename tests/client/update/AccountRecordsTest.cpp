/*
 * Checks how accounts travel between memory, a file of fixed 93-byte records and the key-value
 * store. AccountRecords works on the caller's own LoginInfo, so the tests steer it by changing
 * `login` between calls, and it asks a lookup function for the server facts that the file does not
 * hold. The path through the code is load, fill the login for a server, set the role, then save. A
 * save writes only after a successful load, and once it has written, the file must be loaded again
 * before another save has any effect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Data.h"
#include "base/UserDefault.h"
#include "platform/FileUtils.h"
#include "support/TempFolder.h"
#include "update/AccountRecords.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the zero padding that the layout checks depend on. A file that cannot be
// opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A writable folder and key-value store of their own, and a server list of two servers.
class AccountRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousWritable = kite::FileUtils::getInstance()->getWritablePath();
        kite::FileUtils::getInstance()->setWritablePath(folder.path());
        // The old instance goes before the paths change, so the next getInstance works on this
        // test's store and not on one opened earlier.
        kite::UserDefault::destroyInstance();
        kite::UserDefault::setStoragePath(folder.path() + "store");
        kite::UserDefault::setXMLFilePath(folder.path() + "old.xml");
        servers[0].id = 3;
        servers[0].name = "North";
        servers[0].url = "127.0.0.1";
        servers[0].port = "7001";
        servers[0].running = true;
        servers[1].id = 4;
        servers[1].name = "South";
        // No url here, and a port that is not a number: the duplicate test expects it to read back
        // as 0.
        servers[1].port = "x";
        login.userId = "user-1";
    }
    void TearDown() override
    {
        kite::UserDefault::destroyInstance();
        // The writable path belongs to a process-wide object, so it is put back for whatever runs
        // next. The temporary folder is a member and outlives this method.
        kite::FileUtils::getInstance()->setWritablePath(previousWritable);
    }

    AccountRecords::ServerLookup lookup()
    {
        // Ids are compared at call time and the result points into the fixture's array, so a test
        // may renumber a server after creating its records, as RecordLayoutRoundTrip does with -2.
        return [this](int id) -> const GameFileUtils::GameServer* {
            for (const auto& server : servers)
                if (server.id == id)
                    return &server;
            return nullptr;
        };
    }
    // Makes an account for the current login on a server and keeps it in `records`.
    void addAccount(AccountRecords& records, int serverId, const std::string& uuid, const char* role, unsigned char job)
    {
        // Filling comes first: when the server already has an account, its fields are copied into
        // the login and could replace a uuid set earlier.
        records.fillLoginInfoForServer(serverId);
        login.uuid = uuid;
        records.setRegistedInfoData(role, job, 1);
    }
    std::string path() const { return folder.path() + "registed.data"; }

    kite::test::TempFolder folder;
    std::string previousWritable;
    GameFileUtils::GameServer servers[2];
    LoginInfo login;
};

TEST_F(AccountRecordsTest, NewDeviceCreatesAnEmptyFile)
{
    AccountRecords records(login, lookup());
    EXPECT_EQ(records.saveRegistedInfoToFile(), 0) << "nothing loaded: nothing to save";
    EXPECT_FALSE(fs::exists(path()));
    ASSERT_TRUE(records.getRegistedInfoFromFile());
    EXPECT_TRUE(fs::exists(path()));
    EXPECT_EQ(fs::file_size(path()), 0u);
    EXPECT_TRUE(records.accounts().empty());
    EXPECT_FALSE(records.isRegistedInfo(3));
}

TEST_F(AccountRecordsTest, RecordLayoutRoundTrip)
{
    AccountRecords records(login, lookup());
    ASSERT_TRUE(records.getRegistedInfoFromFile());
    // Exactly as long as the role field, so no terminator fits: the role takes bytes 33 to 54 and
    // the user id starts at 55.
    const std::string role22 = "abcdefghijklmnopqrstuv";
    // The uuid has 36 characters; the file keeps the first 32 and a zero byte, so "TAIL" is lost.
    addAccount(records, 3, "0123456789abcdef0123456789abcdefTAIL", role22.c_str(), 7);
    servers[1].id = -2; // a negative id survives the signed field
    // 200 is above 127, so a job byte read as signed would come back negative.
    addAccount(records, -2, "u2", "Bo", 200);
    ASSERT_EQ(records.saveRegistedInfoToFile(), 0);
    EXPECT_FALSE(fs::exists(path() + ".tmp"));

    const std::string bytes = readFile(path());
    // Two records of 93 bytes: 33 for the uuid, 22 for the role, 33 for the user id, 4 for the
    // server id and 1 for the job.
    ASSERT_EQ(bytes.size(), 186u);
    // Records in uuid order: "0123…" before "u2".
    const std::string first = bytes.substr(0, 93);
    EXPECT_EQ(first.substr(0, 32), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(first[32], '\0');
    EXPECT_EQ(first.substr(33, 22), role22);
    EXPECT_EQ(first.substr(55, 6), "user-1");
    EXPECT_EQ(first.substr(61, 27), std::string(27, '\0'));
    // The id is stored lowest byte first: 3 becomes 03 00 00 00, and -2 in the second record
    // becomes fe ff ff ff.
    EXPECT_EQ(first.substr(88, 4), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(static_cast<unsigned char>(first[92]), 7);
    const std::string second = bytes.substr(93);
    EXPECT_EQ(second.substr(0, 33), std::string("u2") + std::string(31, '\0'));
    EXPECT_EQ(second.substr(33, 22), std::string("Bo") + std::string(20, '\0'));
    EXPECT_EQ(second.substr(88, 4), std::string("\xfe\xff\xff\xff", 4));
    EXPECT_EQ(static_cast<unsigned char>(second[92]), 200);

    LoginInfo other;
    other.userId = "user-1";
    // A separate object with its own login, so whatever it finds below came from the file.
    AccountRecords loaded(other, lookup());
    ASSERT_TRUE(loaded.getRegistedInfoFromFile());
    ASSERT_EQ(loaded.accounts().size(), 2u);
    const LoginInfo* found = loaded.findRegistedInfoByServerIndex(3);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->uuid, "0123456789abcdef0123456789abcdef") << "the key is the cut uuid";
    EXPECT_EQ(found->roleName, role22);
    EXPECT_EQ(found->job, 7);
    EXPECT_EQ(found->sex, 0) << "sex is not stored";
    // The record holds only the server id; name and port come from the lookup during the load.
    EXPECT_EQ(found->name, "North");
    EXPECT_EQ(found->getServerPort(), 7001);
    const LoginInfo* small = loaded.findRegistedInfoByServerIndex(-2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->roleName, "Bo");
    EXPECT_EQ(small->job, 200);
}

TEST_F(AccountRecordsTest, DeleteThenSaveShrinksTheFile)
{
    AccountRecords records(login, lookup());
    ASSERT_TRUE(records.getRegistedInfoFromFile());
    addAccount(records, 3, "a", "One", 1);
    addAccount(records, 4, "b", "Two", 2);
    ASSERT_EQ(records.saveRegistedInfoToFile(), 0);
    EXPECT_EQ(fs::file_size(path()), 186u);

    records.deleteInvalidUser(99); // no account there: nothing changes
    login.userId = "someone-else";
    records.deleteInvalidUser(3); // another user's view: nothing changes
    EXPECT_EQ(records.accounts().size(), 2u);
    login.userId = "user-1";
    records.deleteInvalidUser(3);
    EXPECT_EQ(records.accounts().size(), 1u);
    EXPECT_EQ(records.saveRegistedInfoToFile(), 0) << "closed by the last save: nothing written";
    // Memory holds one account now while the file still holds both records.
    EXPECT_EQ(fs::file_size(path()), 186u);
    ASSERT_TRUE(records.getRegistedInfoFromFile());
    // The load puts the deleted account back in memory (loads never remove); delete again.
    records.deleteInvalidUser(3);
    ASSERT_EQ(records.saveRegistedInfoToFile(), 0);
    EXPECT_EQ(fs::file_size(path()), 93u);
    // The remaining record has moved to the start; the zero after "b" shows that the uuid ends
    // there.
    EXPECT_EQ(readFile(path()).substr(0, 2), std::string("b\0", 2));
}

TEST_F(AccountRecordsTest, DuplicateUuidsAndATrailingPartialRecord)
{
    // Two whole records and 40 bytes of a third, 226 bytes in all.
    std::string file(93 * 2 + 40, '\0');
    // Writes fields at their offsets in the zeroed buffer. Each replacement is as long as the text
    // it replaces, so later offsets stay right, and setting only the low byte of the id gives
    // server 4.
    auto put = [&](size_t record, const std::string& role, unsigned char job) {
        file.replace(record * 93, 1, "k");
        file.replace(record * 93 + 33, role.size(), role);
        file.replace(record * 93 + 55, 6, "user-1");
        file[record * 93 + 88] = 4;
        file[record * 93 + 92] = static_cast<char>(job);
    };
    put(0, "Early", 1);
    put(1, "Late", 9);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the load.
    std::ofstream(path(), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));

    AccountRecords records(login, lookup());
    ASSERT_TRUE(records.getRegistedInfoFromFile());
    // Accounts are keyed by uuid, so the second "k" record takes the place of the first.
    ASSERT_EQ(records.accounts().size(), 1u);
    const LoginInfo& account = records.accounts().at("k");
    EXPECT_EQ(account.roleName, "Late");
    EXPECT_EQ(account.job, 9);
    EXPECT_EQ(account.name, "South");
    EXPECT_EQ(account.getServerPort(), 0) << "a port that is not a number";
    ASSERT_EQ(records.saveRegistedInfoToFile(), 0);
    EXPECT_EQ(fs::file_size(path()), 93u) << "the partial record is dropped";
}

TEST_F(AccountRecordsTest, UnknownServerKeepsTheAccountUnderItsId)
{
    std::string file(93, '\0');
    file.replace(0, 2, "zz");
    file.replace(55, 6, "user-1");
    // Neither server has id 42, so the lookup returns null for this record.
    file[88] = 42;
    std::ofstream(path(), std::ios::binary).write(file.data(), 93);
    AccountRecords records(login, lookup());
    ASSERT_TRUE(records.getRegistedInfoFromFile());
    const LoginInfo* account = records.findRegistedInfoByServerIndex(42);
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->name.empty());
    ASSERT_EQ(records.saveRegistedInfoToFile(), 0);
    // Comparing the whole file shows that the id and the padding survive even though the server is
    // unknown.
    EXPECT_EQ(readFile(path()), file);
}

TEST_F(AccountRecordsTest, FillingTheLoginRecordAndTheLastAccountKeys)
{
    AccountRecords records(login, lookup());
    login.osType = 2;
    login.platformNumber = 5;
    records.fillLoginInfoForServer(4); // no account: the server's fields only
    EXPECT_EQ(login.serverId, 4);
    EXPECT_EQ(login.name, "South");
    EXPECT_TRUE(login.uuid.empty());

    // Four bytes with a zero in the middle: the uuid is kept as data in the store, since a C
    // string would end after "id".
    login.uuid = std::string("id\0x", 4);
    records.setRegistedInfoData("Hero", 3, 1);
    auto* store = kite::UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("morvi_name", ""), "Hero");
    EXPECT_EQ(store->getIntegerForKey("morvi_job", 0), 3);
    EXPECT_EQ(store->getIntegerForKey("morvi_sex", 0), 1);
    EXPECT_EQ(store->getStringForKey("morvi_host", ""), "South");
    const kite::Data uuid = store->getDataForKey("morvi_uuid", kite::Data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(uuid.getBytes()), uuid.getSize()), login.uuid);

    LoginInfo fresh;
    fresh.userId = "user-1";
    fresh.osType = 2;
    fresh.platformNumber = 9;
    AccountRecords again(fresh, lookup());
    // No file is loaded here; the values come from the key-value store alone.
    again.readLastAccount();
    EXPECT_EQ(fresh.roleName, "Hero");
    EXPECT_EQ(fresh.job, 3);
    EXPECT_EQ(fresh.sex, 1);
    EXPECT_EQ(fresh.uuid, login.uuid);
    EXPECT_TRUE(fresh.name.empty()) << "the host key is not copied";

    // With an account on server 4, filling copies it but keeps the platform facts.
    records.fillLoginInfoForServer(3);
    EXPECT_EQ(login.name, "North");
    // The account was kept while this number was 5, so finding 8 after the next fill shows that
    // the login's own value stays.
    login.platformNumber = 8;
    records.fillLoginInfoForServer(4);
    EXPECT_EQ(login.roleName, "Hero");
    EXPECT_EQ(login.name, "South");
    EXPECT_EQ(login.osType, 2);
    EXPECT_EQ(login.platformNumber, 8);
}

TEST_F(AccountRecordsTest, UnwritableFolderFailsTheLoadAndTheSaveDoesNothing)
{
    // The folder is never made, so the load cannot create its file there.
    kite::FileUtils::getInstance()->setWritablePath(folder.path() + "missing/");
    AccountRecords records(login, lookup());
    EXPECT_FALSE(records.getRegistedInfoFromFile());
    // Accounts can still be set in memory after a failed load, but the save then has no loaded
    // file to write to and returns 0.
    addAccount(records, 3, "a", "One", 1);
    EXPECT_EQ(records.saveRegistedInfoToFile(), 0);
    EXPECT_FALSE(fs::exists(folder.path() + "missing"));
}

} // namespace
