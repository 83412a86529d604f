/*
 * Fetches what a running backend serves over HTTP and HTTPS and compares it with known values:
 * server list, version file, patch archives, platform replies and login answers. Requests go
 * through get and post, or through a filled HttpRequest where a range, a resume offset or a CA
 * file matters. The bodies are then reduced to comparable form as digests, attribute maps of XML
 * children or lists of zip entries. Tests on the fixture share one process for the whole suite, so
 * its journal keeps lines from earlier tests. Tests that need options, faults or TLS start a
 * process of their own.
 */
#include <gtest/gtest.h>

#include "demo/backend/LoopbackClients.h"
#include "support/BackendProcess.h"
#include "support/TempFolder.h"

#include <curl/curl.h>
#include <minizip/unzip.h>
#include <openssl/evp.h>
#include <tinyxml2.h>

#include <map>

using kite::test::BackendOptions;
using kite::test::BackendProcess;
using kite::test::encodeFrame;
using kite::test::httpFetch;
using kite::test::HttpRequest;
using kite::test::HttpResult;
using kite::test::PayloadReader;
using kite::test::PayloadWriter;
using kite::test::RawConnection;
using kite::test::receiveFrames;
using kite::test::TempFolder;
using kite::test::withFaults;

namespace {

// Hashes in one call and writes two hex digits per byte, high half first, so the byte 0xaf becomes
// "af". The digits are lower case, which matters because digests are compared as plain strings.
std::string digestHex(const std::string& data, const EVP_MD* kind)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    // Set by EVP_Digest to the real digest length, 16 for MD5 and 32 for SHA-256. The buffer has
    // room for the longest kind, so the loop must stop at size.
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, kind, nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i)
        text += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return text;
}

std::string md5Hex(const std::string& data)
{
    return digestHex(data, EVP_md5());
}

std::string base64(const std::string& data)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes at the end. Five bytes give 4 * (7 / 3) + 1 = 9.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // The returned count leaves out the NUL, so this cuts it off again: 9 becomes 8 for five
    // bytes.
    out.resize(static_cast<size_t>(n));
    return out;
}

// The attributes of each child element of the document element, in order.
std::vector<std::map<std::string, std::string>> children(const std::string& xml, const std::string& root,
                                                         std::map<std::string, std::string>* rootAttributes = nullptr)
{
    std::vector<std::map<std::string, std::string>> list;
    tinyxml2::XMLDocument document;
    // Text that does not parse and a document element of another name both give an empty list, and
    // rootAttributes is then left as it was. Callers notice through the size or the comparison
    // they make next.
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement() ||
        document.RootElement()->Name() != root)
        return list;
    // Keyed by name, so the order in which attributes are written in the XML plays no part in
    // comparisons.
    auto read = [](const tinyxml2::XMLElement* e) {
        std::map<std::string, std::string> attributes;
        for (auto* a = e->FirstAttribute(); a; a = a->Next())
            attributes[a->Name()] = a->Value();
        return attributes;
    };
    if (rootAttributes)
        *rootAttributes = read(document.RootElement());
    for (auto* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        list.push_back(read(e));
    return list;
}

// Entry names and contents of a zip archive, in archive order.
std::vector<std::pair<std::string, std::string>> unzipAll(const std::string& archive)
{
    // unzOpen takes a path, so the bytes go to a file first. The folder object lives until the
    // function returns, after the archive has been closed.
    TempFolder folder;
    const std::string path = folder.write("archive.zip", archive);
    std::vector<std::pair<std::string, std::string>> entries;
    unzFile zip = unzOpen(path.c_str());
    // Bytes that minizip cannot open as a zip give an empty list, not a failure of their own.
    if (!zip)
        return entries;
    // Ends at the first result other than UNZ_OK, which is how minizip reports the end of the list
    // as well as an error.
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        // Sized from the entry's header, so a single read can take the whole content. Folder
        // entries have size 0 and skip the read.
        std::string content(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        if (!content.empty())
            unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
        unzCloseCurrentFile(zip);
        entries.emplace_back(name, content);
    }
    unzClose(zip);
    return entries;
}

// Transport and HTTP outcomes are separate in the result: code is curl's verdict, status the
// server's. A 404 that arrives properly still has CURLE_OK.
HttpResult get(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return httpFetch(request);
}

HttpResult post(const std::string& url, const std::string& body, const std::string& caFile = "")
{
    HttpRequest request;
    request.url = url;
    // Set explicitly because the body may be empty, as in the "echo" and "notice" cases, and the
    // request must still be a POST.
    request.post = true;
    request.body = body;
    request.caFile = caFile;
    return httpFetch(request);
}

// The process starts once before the first test of the suite and is deleted after the last. Tests
// must therefore not depend on a fresh journal, nor leave the backend in a state that others
// cannot use.
class NetBackendHttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { backend = new BackendProcess(); }
    static void TearDownTestSuite()
    {
        delete backend;
        backend = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies use the URLs and
    // ports without checking again.
    void SetUp() override { ASSERT_TRUE(backend->running()) << backend->error(); }

    static BackendProcess* backend;
};

BackendProcess* NetBackendHttpTest::backend = nullptr;

TEST_F(NetBackendHttpTest, TheServerListNamesTheGameServer)
{
    const HttpResult list = get(backend->httpUrl() + "/update/serverlist.xml");
    ASSERT_EQ(list.code, CURLE_OK) << list.error;
    EXPECT_EQ(list.status, 200);
    // The port differs from run to run, so the expected text is built from what the running
    // process reports.
    const std::string game = std::to_string(backend->gamePort());
    // Whole maps are compared in order, so a missing, extra or changed attribute fails, and so
    // does swapping the two servers.
    const std::vector<std::map<std::string, std::string>> expected = {
        {{"id", "1"},
         {"hot", "1"},
         {"running", "true"},
         {"name", "Kite demo 1"},
         {"url", "127.0.0.1"},
         {"port", game},
         {"dir", "/"}},
        {{"id", "2"},
         {"hot", "0"},
         {"running", "true"},
         {"name", "Kite demo 2"},
         {"url", "127.0.0.1"},
         {"port", game},
         {"dir", "/"}},
    };
    EXPECT_EQ(children(list.body, "list"), expected);
}

// What the updater does: read the version file, fetch each archive, check its digest, unpack it.
TEST_F(NetBackendHttpTest, TheVersionFileListsArchivesThatMatchTheirDigests)
{
    const HttpResult versions = get(backend->httpUrl() + "/update/update.xml");
    ASSERT_EQ(versions.code, CURLE_OK) << versions.error;
    std::map<std::string, std::string> update;
    // The entries come back as the list, while the document element's own attributes land in
    // update.
    const auto entries = children(versions.body, "update", &update);
    // Indexing a map with a missing key gives an empty string, so an absent "ver" shows up as a
    // failed comparison.
    EXPECT_EQ(update["ver"], "1.0.2");
    ASSERT_EQ(entries.size(), 2u) << versions.body;
    for (const auto& entry : entries) {
        const std::string version = entry.at("name");
        EXPECT_EQ(entry.at("patch"), "patch-" + version + ".zip");
        const HttpResult archive = get(backend->httpUrl() + "/patches/" + entry.at("patch"));
        ASSERT_EQ(archive.code, CURLE_OK) << archive.error;
        EXPECT_EQ(archive.header("Content-Type"), "application/zip");
        // The digest covers the archive exactly as received, before anything is unpacked.
        EXPECT_EQ(md5Hex(archive.body), entry.at("md5"));

        const auto files = unzipAll(archive.body);
        // The map serves lookups by name. The vector is kept as well, because the order check
        // below needs the archive's own order.
        std::map<std::string, std::string> byName(files.begin(), files.end());
        EXPECT_EQ(byName.count("src/"), 1u);
        EXPECT_EQ(byName.count("src/patched/"), 1u);
        // If the file is missing, indexing yields an empty string and the search fails, so no
        // separate existence check is needed.
        EXPECT_NE(byName["src/patched/version.lua"].find("return \"" + version + "\""), std::string::npos);
        // A folder comes before what it holds, so an unpacker can make it first.
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& name = files[i].first;
            // Starting at size - 2 steps over the slash that ends a folder's name. For
            // "src/patched/" the search finds the slash at 3 and the parent is "src/"; for
            // "src/patched/version.lua" it finds 11 and the parent is "src/patched/". "src/" has
            // no other slash and counts as top level.
            const size_t slash = name.rfind('/', name.size() - 2);
            if (slash == std::string::npos)
                continue;
            const std::string parent = name.substr(0, slash + 1);
            bool earlier = false;
            // Looks at entries before i alone, so a parent that is present but comes later still
            // fails.
            for (size_t j = 0; j < i; ++j)
                earlier = earlier || files[j].first == parent;
            EXPECT_TRUE(earlier) << name;
        }
    }
}

TEST_F(NetBackendHttpTest, RangesOfAnArchive)
{
    const std::string url = backend->httpUrl() + "/patches/patch-1.0.1.zip";
    const std::string whole = get(url).body;
    // The cases below cut pieces out of the body, up to byte 19 and the last five. A short or
    // failed download has to stop the test here, before substr can throw.
    ASSERT_GT(whole.size(), 100u);
    const std::string size = std::to_string(whole.size());
    struct Case
    {
        std::string range;
        long status;
        std::string body;
        std::string contentRange;
    };
    // Both ends of a range count, so 10-19 is ten bytes, and "-5" means the last five: 195-199 for
    // a size of 200. A start equal to the size lies one past the last byte and gives 416 with the
    // size alone. Two ranges in one request are answered with the whole file and 200.
    const Case cases[] = {
        {"", 200, whole, ""},
        {"0-", 206, whole, "bytes 0-" + std::to_string(whole.size() - 1) + "/" + size},
        {"10-19", 206, whole.substr(10, 10), "bytes 10-19/" + size},
        {"-5", 206, whole.substr(whole.size() - 5),
         "bytes " + std::to_string(whole.size() - 5) + "-" + std::to_string(whole.size() - 1) + "/" + size},
        {size + "-", 416, "", "bytes */" + size},
        {"0-1,5-6", 200, whole, ""},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.url = url;
        request.range = c.range;
        const HttpResult result = httpFetch(request);
        EXPECT_EQ(result.code, CURLE_OK) << c.range << ": " << result.error;
        EXPECT_EQ(result.status, c.status) << c.range;
        EXPECT_EQ(result.body, c.body) << c.range;
        // Where the whole file is sent with 200, the expected value is empty, so a stray
        // Content-Range fails too.
        EXPECT_EQ(result.header("Content-Range"), c.contentRange) << c.range;
    }
}

TEST_F(NetBackendHttpTest, UnknownPathsAre404)
{
    // Besides missing files, this covers the bare root and the platform path with no tag after it.
    for (const char* path : {"/patches/patch-9.9.9.zip", "/update/other.xml", "/", "/plat/"}) {
        const HttpResult result = get(backend->httpUrl() + path);
        EXPECT_EQ(result.status, 404) << path;
    }
}

TEST_F(NetBackendHttpTest, PlatformTags)
{
    struct Case
    {
        std::string tag, body;
        long status;
        std::string reply;
    };
    // The echo case holds a three-byte UTF-8 character, so a reply changed by any re-encoding
    // would not match. An unknown tag gets a 404 that still has a body.
    const Case cases[] = {
        {"echo", "a=1&b=\xe4\xb8\xad", 200, "a=1&b=\xe4\xb8\xad"},
        {"echo", "", 200, ""},
        {"ping", "anything", 200, "pong"},
        {"notice", "", 200, "{\"title\":\"Kite demo\",\"text\":\"Welcome to the demo server.\"}"},
        {"nothing-here", "x", 404, "Not Found"},
    };
    for (const Case& c : cases) {
        const HttpResult result = post(backend->httpUrl() + "/plat/" + c.tag, c.body);
        ASSERT_EQ(result.code, CURLE_OK) << c.tag << ": " << result.error;
        EXPECT_EQ(result.status, c.status) << c.tag;
        EXPECT_EQ(result.body, c.reply) << c.tag;
    }
    // Looks for the "ping" request from the loop above, with its tag and its body as sent.
    EXPECT_TRUE(backend->waitForJournal({"\"service\": \"platform\"", "\"tag\": \"ping\"", "\"body\": \"anything\""}));
}

// Builds the form body of a channel login: "str=" and the base64 of a JSON object. The base64 is
// not percent-encoded, so '+', '/' and '=' go out as they are. Only the token is escaped, so
// productCode must hold no quotes or backslashes.
std::string loginBody(const std::string& token, const std::string& productCode)
{
    std::string escaped;
    for (char c : token) {
        // A quote or backslash would otherwise end or distort the JSON string: tok"en is written
        // as tok\"en.
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "str=" + base64("{\"userId\":\"u-42\",\"token\":\"" + escaped +
                           "\",\"channel\":\"demo\",\"productCode\":\"" + productCode + "\"}");
}

TEST_F(NetBackendHttpTest, ChannelLoginChecks)
{
    struct Case
    {
        const char* what;
        std::string body;
        long status;
        std::string reply;
    };
    // A login that is understood but turned down is still a 200, with the verdict in the JSON. The
    // 400 cases are bodies that cannot be read: no "str=" in front, or characters outside the
    // base64 alphabet.
    const Case cases[] = {
        {"accepted", loginBody("tok\"en", "kite-demo"), 200, "{\"result\":\"ok\",\"userId\":\"u-42\"}"},
        {"another product", loginBody("token", "other"), 200,
         "{\"result\":\"rejected\",\"reason\":\"wrong product code\"}"},
        {"not str=", "token=abc", 400, ""},
        {"not base64", "str=%%%", 400, ""},
    };
    for (const Case& c : cases) {
        const HttpResult result = post(backend->httpUrl() + "/pondra/sid_callback.php", c.body);
        ASSERT_EQ(result.code, CURLE_OK) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
        // An empty reply in the table means the body is not checked, which is the case for the two
        // 400 answers.
        if (!c.reply.empty()) {
            EXPECT_EQ(result.body, c.reply) << c.what;
        }
    }
    // The journal shows what arrived, the token only as its digest.
    EXPECT_TRUE(backend->waitForJournal({"\"service\": \"login\"", "\"accepted\": true", "\"userId\": \"u-42\"",
                                         "\"token_sha256\": \"" + digestHex("tok\"en", EVP_sha256()) + "\""}));
    // Searches for the token as JSON would spell it, with the backslash before the quote. It runs
    // after the wait above, so the accepted login has had time to reach the journal and its
    // absence means something.
    for (const std::string& line : backend->journal())
        EXPECT_EQ(line.find("tok\\\"en"), std::string::npos) << line;
}

TEST(NetBackendHttpSettingsTest, LoginsCanBeRefusedFromTheCommandLine)
{
    BackendOptions options;
    options.login = "reject";
    BackendProcess backend(options);
    ASSERT_TRUE(backend.running()) << backend.error();
    // The product code is the one accepted in ChannelLoginChecks, so the refusal here comes from
    // the option and not from the body.
    const HttpResult result = post(backend.httpUrl() + "/pondra/sid_callback.php", loginBody("token", "kite-demo"));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "{\"result\":\"rejected\",\"reason\":\"logins are refused\"}");
}

// A content folder of the test's own: its servers, version, ready-made archive, replies and roles.
TEST(NetBackendHttpSettingsTest, AContentFolderSetsWhatIsServed)
{
    // Declared before the backend and so destroyed after it, which keeps the folder object alive
    // as long as the process that serves from it.
    TempFolder content;
    content.write("backend.json", R"({
        "servers": [{"id": 5, "name": "far away", "hot": 0, "running": false, "url": "10.1.2.3", "port": 1}],
        "version": "2.0.0",
        "platform": {"replies": {"hello": "world"}},
        "roles": [{"user_id": "seeded", "server_id": 5, "uuid": "u-seeded", "name": "Old", "job": 4, "sex": 1}]
    })");
    // Being no zip at all, these bytes can come back unchanged only if the archive is served as
    // stored. Its digest in update.xml is checked against the same bytes.
    const std::string archive = "not really a zip, served as it is";
    // Stored under the bare version, yet requested below as patch-2.0.0.zip, the name the version
    // file's "patch" attribute follows.
    content.write("patches/2.0.0.zip", archive);
    BackendOptions options;
    options.contentDir = content.path();
    BackendProcess backend(options);
    ASSERT_TRUE(backend.running()) << backend.error();

    const auto servers = children(get(backend.httpUrl() + "/update/serverlist.xml").body, "list");
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].at("url"), "10.1.2.3");
    EXPECT_EQ(servers[0].at("port"), "1");
    EXPECT_EQ(servers[0].at("running"), "false");
    std::map<std::string, std::string> update;
    const auto versions = children(get(backend.httpUrl() + "/update/update.xml").body, "update", &update);
    EXPECT_EQ(update["ver"], "2.0.0");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].at("md5"), md5Hex(archive));
    EXPECT_EQ(get(backend.httpUrl() + "/patches/patch-2.0.0.zip").body, archive);
    EXPECT_EQ(post(backend.httpUrl() + "/plat/hello", "").body, "world");
    // The default content answers "notice", but the replies given in this folder replace the
    // defaults, so the tag is unknown here.
    EXPECT_EQ(post(backend.httpUrl() + "/plat/notice", "").status, 404);

    // The role seeded in backend.json has to be visible on the game port as well. The request
    // names its user id and server id 5, and the reply is a zero byte followed by the role's uuid.
    // The fields must be read in that order, since each read moves the reader on.
    RawConnection game(backend.gamePort());
    game.send(encodeFrame(9, PayloadWriter().u8(1).bstr("seeded").u32(5).bytes()));
    const auto replies = receiveFrames(game, 1, 10000);
    ASSERT_EQ(replies.size(), 1u);
    PayloadReader reply(replies[0].payload);
    EXPECT_EQ(reply.u8(), 0u);
    EXPECT_EQ(reply.bstr(), "u-seeded");
}

TEST(NetBackendHttpFaultTest, ACutDownloadResumesWhereItStopped)
{
    BackendProcess backend(withFaults("patch-cut=100"));
    ASSERT_TRUE(backend.running()) << backend.error();
    std::map<std::string, std::string> update;
    const auto versions = children(get(backend.httpUrl() + "/update/update.xml").body, "update", &update);
    // Guards the versions[0] below, which an empty or unreadable list would make invalid.
    ASSERT_FALSE(versions.empty());
    const std::string url = backend.httpUrl() + "/patches/" + versions[0].at("patch");

    const HttpResult cut = get(url);
    // Curl reports a partial file when fewer bytes arrive than the response announced, so the
    // server gave the full length and then stopped after 100 bytes.
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE) << cut.error;
    ASSERT_EQ(cut.body.size(), 100u);

    HttpRequest resume;
    resume.url = url;
    // Asks for the file from byte 100 on, the first one not yet received. The 206 confirms that
    // the server honoured the offset and did not start over.
    resume.resumeFrom = static_cast<long long>(cut.body.size());
    const HttpResult rest = httpFetch(resume);
    ASSERT_EQ(rest.code, CURLE_OK) << rest.error;
    EXPECT_EQ(rest.status, 206);
    // Neither half can be checked alone, as the digest in the version file is that of the whole
    // archive.
    EXPECT_EQ(md5Hex(cut.body + rest.body), versions[0].at("md5"));

    // Only the first whole-file request is cut.
    const HttpResult again = get(url);
    EXPECT_EQ(again.code, CURLE_OK);
    EXPECT_EQ(again.body, cut.body + rest.body);
}

TEST(NetBackendHttpFaultTest, ListRequestsFailAsToldThenSucceed)
{
    // Here serverlist-fail carries a count and update-fail does not. Two list requests fail and
    // the third succeeds, while the version file fails on each of the four tries made.
    BackendProcess backend(withFaults("serverlist-fail=2,update-fail"));
    ASSERT_TRUE(backend.running()) << backend.error();
    const std::string list = backend.httpUrl() + "/update/serverlist.xml";
    const std::string versions = backend.httpUrl() + "/update/update.xml";
    // CURLE_GOT_NOTHING means the connection ended without a single response byte. The two files
    // are asked for in turn, which shows that a failure of one does not use up the other's count.
    EXPECT_EQ(get(list).code, CURLE_GOT_NOTHING);
    EXPECT_EQ(get(versions).code, CURLE_GOT_NOTHING);
    EXPECT_EQ(get(list).code, CURLE_GOT_NOTHING);
    const HttpResult third = get(list);
    EXPECT_EQ(third.code, CURLE_OK);
    EXPECT_EQ(children(third.body, "list").size(), 2u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get(versions).code, CURLE_GOT_NOTHING) << i;
}

TEST(NetBackendHttpFaultTest, DigestModes)
{
    // Gives the true digest to compare with. This works because separate processes on the default
    // content publish the same digest for the same archive.
    BackendProcess plain;
    ASSERT_TRUE(plain.running()) << plain.error();
    const auto right = children(get(plain.httpUrl() + "/update/update.xml").body, "update");
    ASSERT_EQ(right.size(), 2u);
    const std::string digest = right[0].at("md5");
    std::string upper = digest;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char may hold.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    for (const char* mode : {"wrong", "upper", "none"}) {
        BackendProcess backend(withFaults(std::string("md5=") + mode));
        ASSERT_TRUE(backend.running()) << backend.error();
        const auto entries = children(get(backend.httpUrl() + "/update/update.xml").body, "update");
        ASSERT_EQ(entries.size(), 2u) << mode;
        const auto md5 = entries[0].find("md5");
        // In this mode the attribute is absent altogether, not present and empty, so there is no
        // value left to compare.
        if (std::string(mode) == "none") {
            EXPECT_EQ(md5, entries[0].end());
            continue;
        }
        ASSERT_NE(md5, entries[0].end()) << mode;
        if (std::string(mode) == "upper") {
            EXPECT_EQ(md5->second, upper);
        } else {
            // The wrong digest still has the 32 characters of an MD5 in hex, so a length check
            // cannot tell it from a right one.
            EXPECT_NE(md5->second, digest);
            EXPECT_EQ(md5->second.size(), 32u);
        }
    }
}

TEST(NetBackendHttpTlsTest, HttpsIsTrustedThroughTheCaFileOnly)
{
    BackendOptions options;
    options.tls = true;
    BackendProcess backend(options);
    ASSERT_TRUE(backend.running()) << backend.error();
    const std::string port = std::to_string(backend.httpsPort());
    struct Case
    {
        std::string url;
        std::string caFile;
        int code;
    };
    // The first two cases reach the server by address and by name with the CA file. The third
    // leaves the file out and must fail at the certificate check. The last shows that plain HTTP
    // is still served while TLS is on.
    const Case cases[] = {
        {"https://127.0.0.1:" + port + "/update/serverlist.xml", backend.caFile(), CURLE_OK},
        {"https://localhost:" + port + "/update/update.xml", backend.caFile(), CURLE_OK},
        {"https://127.0.0.1:" + port + "/update/serverlist.xml", "", CURLE_PEER_FAILED_VERIFICATION},
        {backend.httpUrl() + "/update/serverlist.xml", "", CURLE_OK},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.url = c.url;
        request.caFile = c.caFile;
        const HttpResult result = httpFetch(request);
        EXPECT_EQ(result.code, c.code) << c.url << " " << c.caFile << ": " << result.error;
        // A failed handshake leaves no HTTP answer, so the status is looked at only where the
        // transfer was meant to work.
        if (c.code == CURLE_OK) {
            EXPECT_EQ(result.status, 200) << c.url;
        }
    }
    const HttpResult login =
        post(backend.httpsUrl() + "/pondra/sid_callback.php", loginBody("t", "kite-demo"), backend.caFile());
    EXPECT_EQ(login.body, "{\"result\":\"ok\",\"userId\":\"u-42\"}");
    EXPECT_TRUE(backend.waitForJournal({"\"path\": \"/pondra/sid_callback.php\"", "\"tls\": true"}));
}

} // namespace
