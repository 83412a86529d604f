/*
 * Tests how a NetUrl turns the endpoint elements of a server.xml document into joined URLs and
 * into records of name, ip, port and dir. Most cases feed XML text straight to the parser and
 * compare what the getters give; one lets NetUrl find the file through the search paths, and the
 * last reads the file a running fake backend wrote. Apart from the singleton case, the tests use
 * NetUrl objects of their own, so no endpoint carries over. The search-path case changes
 * process-wide FileUtils state and has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "net/NetUrl.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/BackendProcess.h"
#include "support/TempFolder.h"

using kite::FileUtils;
using kite::FileUtilsLinux;

namespace {

// The arguments follow the order of the XML attributes name, url, port and dir; the url attribute
// is the one that lands in _ip, scheme included.
NetUrl::serverInfo info(const std::string& name, const std::string& ip, const std::string& port, const std::string& dir)
{
    NetUrl::serverInfo made;
    made._name = name;
    made._ip = ip;
    made._port = port;
    made._dir = dir;
    return made;
}

// Compares field by field with EXPECT, so a failure shows the field that differs and the remaining
// fields are still checked.
void expectInfo(const NetUrl::serverInfo& got, const NetUrl::serverInfo& want)
{
    EXPECT_EQ(got._name, want._name);
    EXPECT_EQ(got._ip, want._ip);
    EXPECT_EQ(got._port, want._port);
    EXPECT_EQ(got._dir, want._dir);
}

bool config(NetUrl& url, const std::string& xml)
{
    return url.configServerInfoFromData(xml.data(), xml.size());
}

TEST(NetUrlTest, ReadsEveryEndpointInAnyOrder)
{
    NetUrl url;
    // The elements stand in another order than the getters below, with an unknown one among them,
    // so matching has to go by element name and not by position.
    ASSERT_TRUE(config(url, R"(<?xml version="1.0"?>
<server>
  <plat name="p" url="http://127.0.0.1" port="9000" dir="/plat/"/>
  <vision name="v" url="http://v.example" port="81" dir="/ver/"/>
  <!-- comments and other elements are ignored -->
  <other url="x"/>
  <assets name="a" url="http://a" port="82" dir="/patch/"/>
  <svrlist name="s" url="http://s" port="83" dir="/list/"/>
  <host name="game" url="U" port="8080" dir="/g/"/>
</server>)"));
    // A URL is ip, a colon, port and dir joined with nothing else between: "U", "8080" and "/g/"
    // give "U:8080/g/".
    EXPECT_EQ(url.getHost(), "U:8080/g/");
    expectInfo(url.getHostInfo(), info("game", "U", "8080", "/g/"));
    EXPECT_EQ(url.getSvrlistUrl(), "http://s:83/list/");
    EXPECT_EQ(url.getAssetsUrl(), "http://a:82/patch/");
    EXPECT_EQ(url.getVisionUrl(), "http://v.example:81/ver/");
    EXPECT_EQ(url.getPlatUrl(), "http://127.0.0.1:9000/plat/");
    expectInfo(url.getPlatInfo(), info("p", "http://127.0.0.1", "9000", "/plat/"));
}

TEST(NetUrlTest, EdgeCasesOfOneEndpoint)
{
    struct Case
    {
        const char* name;
        const char* xml;
        NetUrl::serverInfo assets;
        std::string assetsUrl;
    };
    // The colon stays when the port is empty, so "U" with dir "/g/" gives "U:/g/" and a lone url
    // "A" gives "A:". A record that was never filled gives "" and not ":".
    const Case cases[] = {
        {"empty port leaves a bare colon", R"(<server><assets name="a" url="U" port="" dir="/g/"/></server>)",
         info("a", "U", "", "/g/"), "U:/g/"},
        {"only the first of two counts",
         R"(<server><assets name="one" url="A" port="1" dir="/1/"/><assets name="two" url="B" port="2" dir="/2/"/></server>)",
         info("one", "A", "1", "/1/"), "A:1/1/"},
        {"missing attributes read as empty", R"(<server><assets url="A"/></server>)", info("", "A", "", ""), "A:"},
        {"entities are processed", R"(<server><assets url="http://h/?a=1&amp;b=2" port="7" dir="/"/></server>)",
         info("", "http://h/?a=1&b=2", "7", "/"), "http://h/?a=1&b=2:7/"},
        {"missing element stays empty", R"(<server><host url="H" port="1" dir="/"/></server>)", info("", "", "", ""),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetUrl url;
        // Has to succeed in the last case too, where the document has no assets element: a missing
        // endpoint is not a failed read.
        ASSERT_TRUE(config(url, c.xml));
        expectInfo(url.getAssetsInfo(), c.assets);
        EXPECT_EQ(url.getAssetsUrl(), c.assetsUrl);
    }
}

TEST(NetUrlTest, UnusableDocumentsChangeNothing)
{
    const char* documents[] = {
        "", "not xml at all",
        "<server><host url=\"H\" port=\"1\" dir=\"/\"></server>",  // unclosed
        "<config><host url=\"H\" port=\"1\" dir=\"/\"/></config>", // no <server>
    };
    for (const char* xml : documents) {
        SCOPED_TRACE(xml);
        NetUrl url;
        // A host set beforehand shows that a failed read neither clears nor overwrites. The
        // unclosed document carries a complete host start tag with "H", yet "K:2/k/" has to stay.
        url.setNetHost(info("kept", "K", "2", "/k/"));
        EXPECT_FALSE(config(url, xml));
        EXPECT_EQ(url.getHost(), "K:2/k/");
        EXPECT_EQ(url.getPlatUrl(), "");
    }
}

TEST(NetUrlTest, SetNetHostReplacesTheHostRecord)
{
    NetUrl url;
    ASSERT_TRUE(config(url, R"(<server><host name="h" url="U" port="8080" dir="/g/"/></server>)"));
    // The empty dir adds nothing, so the URL ends with the port. All four fields differ from the
    // parsed ones, which would reveal a merge of the old and new records.
    url.setNetHost(info("n", "http://10.0.0.1", "7000", ""));
    EXPECT_EQ(url.getHost(), "http://10.0.0.1:7000");
    expectInfo(url.getHostInfo(), info("n", "http://10.0.0.1", "7000", ""));
}

// The file comes through the search paths: a patched copy under update/ replaces the shipped one.
TEST(NetUrlTest, ReadsServerXmlThroughTheSearchPaths)
{
    kite::test::TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    FileUtilsLinux::setBundlePath(temp.path() + "bundle/");
    FileUtilsLinux::setDefaultWritablePath(temp.path() + "writable/");
    // Drops an instance left by earlier code, so that getInstance makes a new one after both paths
    // are set.
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    // The update folder is listed first, so a file found there wins over one of the same name in
    // the bundle.
    files->setSearchPaths({temp.path() + "writable/update/", temp.path() + "bundle/"});

    // Neither folder holds a server.xml yet, so the read has to fail and leave the endpoints
    // empty.
    NetUrl missing;
    EXPECT_FALSE(missing.configServerInfo());
    EXPECT_EQ(missing.getPlatUrl(), "");

    temp.write("bundle/server.xml", R"(<server><plat url="http://shipped" port="1" dir="/"/></server>)");
    NetUrl shipped;
    EXPECT_TRUE(shipped.configServerInfo());
    EXPECT_EQ(shipped.getPlatUrl(), "http://shipped:1/");

    temp.write("writable/update/server.xml", R"(<server><plat url="http://patched" port="2" dir="/"/></server>)");
    // The lookup before may have cached where server.xml was found; purging makes the next one
    // search the folders again and reach the patched copy.
    files->purgeCachedEntries();
    NetUrl patched;
    EXPECT_TRUE(patched.configServerInfo());
    EXPECT_EQ(patched.getPlatUrl(), "http://patched:2/");

    // The instance and both paths outlast the test, so without this later tests would go on
    // searching its temporary folders.
    FileUtils::destroyInstance();
    FileUtilsLinux::setBundlePath("");
    FileUtilsLinux::setDefaultWritablePath("");
}

TEST(NetUrlTest, OneInstanceForTheProcess)
{
    EXPECT_EQ(NetUrl::getInstance(), NetUrl::getInstance());
    EXPECT_EQ(NetUrl::getInstance(), NetUrl::sm_pUrl);
}

} // namespace

namespace {

// The server.xml the fake backend writes for its own ports reads into URLs that reach it.
TEST(NetUrlBackend, ReadsTheBackendsServerXml)
{
    kite::test::BackendProcess backend;
    ASSERT_TRUE(backend.running()) << backend.error();
    std::ifstream file(backend.serverXml(), std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    NetUrl url;
    ASSERT_TRUE(url.configServerInfoFromData(xml.data(), xml.size()));
    EXPECT_EQ(url.getHost(), "127.0.0.1:" + std::to_string(backend.gamePort()));
    EXPECT_EQ(url.getSvrlistUrl(), backend.httpUrl() + "/update/");
    EXPECT_EQ(url.getAssetsUrl(), backend.httpUrl() + "/patches/");
    // The plat url already ends in a path, so the plain _ip field is compared; the joined URL
    // would put a colon after that path.
    EXPECT_EQ(url.getPlatInfo()._ip, backend.httpUrl() + "/plat/");
}

} // namespace
