#include <gtest/gtest.h>

#include "support/PrintCase.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

using kite::test::TempFolder;

namespace {

// The client draws through the GL driver, which leaves allocations at exit that a leak checker
// cannot name (sanitizer builds check the drawing tests without it, and so the client).
const char kClientCommand[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " KITE_CLIENT_PATH;
// The same, ended after a minute should it not end by itself.
const char kWindowCommand[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout 60 " KITE_CLIENT_PATH;

// What main.lua begins with: the handler prints each failure once (main's own failure comes past it
// twice: once from the protected call, once rethrown to the host), and main's body runs protected
// under it.
const char kTrackback[] = "local reported\n"
                          "function __G__TRACKBACK__(message)\n"
                          "    if message ~= reported then io.stderr:write('LUA ERROR: ' .. tostring(message) .. "
                          "'\\n' .. debug.traceback('', 2) .. '\\n') end\n"
                          "    reported = message; return message\n"
                          "end\n";
// Runs a script body as main's body (what main returns, the file returns): line 1 of the body is
// line 7 of the file.
std::string mainScript(const std::string& body)
{
    return std::string(kTrackback) + "local function main()\n" + body +
           "\nend\nlocal ok, message = xpcall(main, __G__TRACKBACK__)\nif not ok then error(message, 0) end\nreturn "
           "message\n";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bundle and a writable folder of its own; run() starts kite-client headless on them.
struct ClientRun
{
    TempFolder folder;
    std::string bundle = folder.path() + "bundle/";
    std::string writable = folder.path() + "writable/";
    std::string err;
    std::string out;
    bool writeServerXml = true;

    void script(const std::string& relative, const std::string& text) const
    {
        folder.write("bundle/" + relative, text);
    }

    // environment: put before the command ("env -u NAME ", "NAME=value ").
    int run(const std::string& extra = "--frames 3", bool headless = true, const std::string& environment = "")
    {
        folder.write("bundle/version.txt", "1\n");
        if (writeServerXml)
            folder.write("bundle/server.xml", "<server><plat name=\"p\" url=\"http://127.0.0.1:9/plat/\" port=\"9\" "
                                              "dir=\"/\"/></server>\n");
        const std::string errFile = folder.path() + "stderr.txt";
        const std::string outFile = folder.path() + "stdout.txt";
        // A window that stays open would hang the test: the run is cut after a while.
        const std::string cmd = environment + std::string(headless ? kClientCommand : kWindowCommand) +
                                (headless ? " --headless" : "") + " --size 64x48 --bundle " + bundle + " --writable " +
                                writable + " " + extra + " >" + outFile + " 2>" + errFile;
        const int status = std::system(cmd.c_str());
        err = readFile(errFile);
        out = readFile(outFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(E2eClientScriptTest, AGoodEntryScriptRunsAndTheClientExitsZero)
{
    ClientRun client;
    client.script("src/main.lua", mainScript("io.stderr:write('main ran\\n')"));
    EXPECT_EQ(client.run(), 0) << client.err;
    EXPECT_NE(client.err.find("main ran"), std::string::npos) << client.err;
    EXPECT_EQ(client.err.find("LUA ERROR"), std::string::npos) << client.err;
}

// The UTF-8 module is open before the entry script runs: no require needed.
TEST(E2eClientScriptTest, TheUtf8ModuleIsOpenBeforeTheEntryScript)
{
    ClientRun client;
    client.script("src/main.lua", mainScript("local utf8 = _G['kite-utf8']\n"
                                             "io.stderr:write('chars ' .. utf8.len('a\\u{E9}\\u{4E00}') .. ' ' ..\n"
                                             "    utf8.upper('\\u{E9}t\\u{E9}') .. '\\n')\n"
                                             "assert(package.loaded['kite-utf8'] == utf8)"));
    EXPECT_EQ(client.run(), 0) << client.err;
    EXPECT_NE(client.err.find("chars 3 \xC3\x89T\xC3\x89"), std::string::npos) << client.err;
}

struct FailureCase
{
    const char* name;
    const char* file;
    const char* script;
    // Texts stderr must hold.
    std::vector<const char*> expected;
};
KITE_PRINT_CASE_BY_NAME(FailureCase)

class E2eClientScriptFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

// Every way the entry script can fail ends a headless run with a non-zero status and says why.
TEST_P(E2eClientScriptFailureTest, ExitsNonZeroAndWritesWhy)
{
    const FailureCase& c = GetParam();
    ClientRun client;
    if (c.file)
        client.script(c.file, mainScript(c.script));
    EXPECT_EQ(client.run(), 1);
    for (const char* text : c.expected)
        EXPECT_NE(client.err.find(text), std::string::npos) << "no '" << text << "' in:\n" << client.err;
}

const FailureCase kFailures[] = {
    {"no_entry_script", nullptr, "", {"the bundle has no src/main.lua"}},
    // A script that does not compile never defines the handler: the client reports the compile error.
    {"syntax_error", "src/main.lua", "local x = = 1", {"src/main.lua failed", ":7: unexpected symbol near '='"}},
    {"runtime_error",
     "src/main.lua",
     "local function build() local t = nil; return t.field end\nbuild()",
     {"LUA ERROR:", ":7: attempt to index local 't'", "stack traceback:", "in function 'build'",
      "src/main.lua failed"}},
    // Returning a value other than 0 (or nothing) is how a script says it did not start.
    {"returns_non_zero", "src/main.lua", "return 1", {"src/main.lua returned 1"}},
    {"missing_module", "src/main.lua", "require 'no.such.module'", {"LUA ERROR:", "module 'no.such.module' not found"}},
};

INSTANTIATE_TEST_SUITE_P(E2eClientScripts, E2eClientScriptFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Scheduled functions run every frame after main has returned; the first error among them ends a
// headless run at once with a non-zero status, and the frames after it never run.
TEST(E2eClientScriptTest, ErrorInAScheduledFunctionEndsTheRun)
{
    const std::string schedule = "local calls = 0\n"
                                 "local director = kt.Director:getInstance()\n"
                                 "director:runWithScene(kt.Scene:create())\n"
                                 "director:getScheduler():scheduleScriptFunc(function(dt)\n"
                                 "    calls = calls + 1\n"
                                 "    io.stderr:write('tick ' .. calls .. '\\n')\n"
                                 "    if calls == FAIL_AT then local t = nil; return t.boom end\n"
                                 "end, 0, false)";
    ClientRun failing;
    failing.script("src/main.lua", mainScript("FAIL_AT = 3\n" + schedule));
    EXPECT_EQ(failing.run("--frames 40"), 1);
    for (const char* text : {"tick 3", "LUA ERROR:", "attempt to index local 't'", "stack traceback:"})
        EXPECT_NE(failing.err.find(text), std::string::npos) << "no '" << text << "' in:\n" << failing.err;
    EXPECT_EQ(failing.err.find("tick 4"), std::string::npos) << failing.err;

    // Without a handler of the script's own, the client still writes the error and its traceback.
    ClientRun bare;
    bare.script("src/main.lua", "FAIL_AT = 2\n" + schedule);
    EXPECT_EQ(bare.run("--frames 40"), 1);
    for (const char* text : {"tick 2", "kite-client: script error:", "attempt to index local 't'", "stack traceback:"})
        EXPECT_NE(bare.err.find(text), std::string::npos) << "no '" << text << "' in:\n" << bare.err;

    ClientRun passing;
    passing.script("src/main.lua", mainScript("FAIL_AT = -1\n" + schedule));
    EXPECT_EQ(passing.run("--frames 6"), 0) << passing.err;
    EXPECT_NE(passing.err.find("tick 4"), std::string::npos) << passing.err;
}

size_t occurrences(const std::string& text, const std::string& piece)
{
    size_t found = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++found;
    return found;
}

// A fault is written once, with its traceback when it has one; an error the game raises on purpose
// (a table with a message) is written as its one sentence, in the entry script or later.
TEST(E2eClientScriptTest, EachErrorIsWrittenOnceAndOnPurposeOnesAsASentence)
{
    struct Case
    {
        const char* name;
        std::string script;
        std::string once;              // written exactly once
        std::vector<std::string> also; // written too
        const char* exactly;           // the whole of stderr, when it is fixed
    };
    const std::string scene = "kt.Director:getInstance():runWithScene(kt.Scene:create())\n";
    const Case cases[] = {
        {"syntax error",
         "local x = = 1\n",
         "unexpected symbol near '='",
         {"kite-client: src/main.lua failed: "},
         nullptr},
        {"fault in the entry script",
         "local function build() local t = nil; return t.field end\nbuild()\n",
         "attempt to index local 't'",
         {"kite-client: src/main.lua failed: ", "stack traceback:", "in function 'build'"},
         nullptr},
        {"on purpose in the entry script",
         "error({message = 'The save file is damaged.'})\n",
         "The save file is damaged.",
         {},
         "kite-client: The save file is damaged.\n"},
        {"on purpose later",
         scene + "kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
                 "    error({message = 'The game stopped on purpose.'})\nend, 0, false)\n",
         "The game stopped on purpose.",
         {},
         "kite-client: The game stopped on purpose.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRun client;
        client.script("src/main.lua", c.script);
        EXPECT_EQ(client.run("--frames 10"), 1);
        EXPECT_EQ(occurrences(client.err, c.once), 1u) << client.err;
        for (const std::string& text : c.also)
            EXPECT_NE(client.err.find(text), std::string::npos) << "no '" << text << "' in:\n" << client.err;
        if (c.exactly) {
            EXPECT_EQ(client.err, c.exactly);
        }
    }
}

// A script that removes the application's own core, from the handler of an alert the core is
// serving or from its own body, hears why, and the run ends as the script asked: normally when it
// caught the refusal, as a script error when it did not. The client never aborts at its end.
TEST(E2eClientScriptTest, RemovingTheApplicationsCoreIsRefusedAndTheRunEndsNormally)
{
    const std::string refusal =
        "Mvc.Patterns.Facade:removeCore: the core \"AppMvc\" is the application's own and lives until the process ends";
    const std::string caught = "io.stderr:write('said: ' .. tostring((select(2, pcall(remove)))) .. '\\n')";
    // The facade the script holds goes on serving.
    const std::string servesOn = "app:translateSceneByMediator('MainMediator', 'GameScene')\n";
    struct Case
    {
        const char* name;
        std::string lines;
        int exitCode;
    };
    const Case cases[] = {
        {"from the alert's content function, not caught",
         "function message_box_content() remove() end\nUIOperatorUtils:showScriptAlert('t', EMSG_ALERT, '', '')\n", 1},
        {"from the alert's content function, caught",
         "function message_box_content() " + caught +
             " end\nUIOperatorUtils:showScriptAlert('t', EMSG_ALERT, '', '')\n" + servesOn,
         0},
        {"from the script's body, caught", caught + "\n" + servesOn, 0},
        {"from the script's body, not caught", "remove()\n" + servesOn, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRun client;
        client.script("src/main.lua",
                      std::string("local files = kt.FileUtils:getInstance()\n"
                                  "files:addSearchPath('" KITE_TEST_FIXTURES "/panels/base/')\n"
                                  "files:addSearchPath('" KITE_TEST_FIXTURES "/panels/alert/')\n"
                                  "local function remove() Mvc.Patterns.Facade:removeCore('AppMvc') end\n"
                                  "local app = AppFacade:getInstance()\n"
                                  "app:translateSceneByMediator('MainMediator', 'GameScene')\n"
                                  // The box's script, read as the box is made, has a content function
                                  // of its own: the case's comes after it.
                                  "UIOperatorUtils:showScriptAlert('first', EMSG_ALERT, '', '')\n") +
                          c.lines + "kt.Director:getInstance():endToLua()\n");
        EXPECT_EQ(client.run("--frames 10"), c.exitCode) << client.err;
        EXPECT_NE(client.err.find(refusal), std::string::npos) << client.err;
        if (c.exitCode == 0) {
            EXPECT_NE(client.err.find("said: " + refusal), std::string::npos) << client.err;
        }
    }
}

// Without a sound card the client says so in one line: the sound libraries' own complaints stay in
// the debug log, and no stray line of the login glue shows at the start.
TEST(E2eClientScriptTest, NoSoundCardIsOneLine)
{
    ClientRun client;
    std::filesystem::create_directories(client.bundle + "sounds");
    std::filesystem::copy_file(KITE_SOURCE_DIR "/demo/bundle/sounds/login.aac", client.bundle + "sounds/login.aac");
    client.script("src/main.lua", "kt.Director:getInstance():runWithScene(kt.Scene:create())\n"
                                  "MusicManage:GetInstance():playEffect('sounds/login')\n");
    // The tests' own setting would give OpenAL its silent driver: here it looks for a real one.
    EXPECT_EQ(client.run("--frames 3", true, "env -u ALSOFT_DRIVERS "), 0) << client.err;
    const std::string all = client.out + client.err;
    EXPECT_EQ(all.find("ALSA lib"), std::string::npos) << all;
    EXPECT_EQ(all.find("AL lib"), std::string::npos) << all;
    EXPECT_EQ(all.find("[ALSOFT]"), std::string::npos) << all;
    EXPECT_EQ(client.out.find("init successfully"), std::string::npos) << client.out;
    EXPECT_LE(occurrences(client.out, "audio: "), 1u) << client.out;
}

// An entry script that is there but cannot be read fails the start and says so.
TEST(E2eClientScriptTest, AnEntryScriptThatIsAFolderFailsTheStart)
{
    ClientRun client;
    client.script("src/main.lua/inside.lua", "return 0\n");
    EXPECT_EQ(client.run(), 1);
    EXPECT_NE(client.err.find("src/main.lua failed: cannot read the script file"), std::string::npos) << client.err;
}

// Scripts resolve through the search paths: the writable update/ folder shadows the bundle.
TEST(E2eClientScriptTest, UpdateFolderShadowsTheShippedScriptsAndModules)
{
    ClientRun client;
    client.script("src/main.lua", "error('the shipped script ran')\n");
    client.script("src/greeting.lua", "return 'shipped greeting'\n");
    client.folder.write("writable/update/src/main.lua", mainScript("io.stderr:write(require('greeting') .. '\\n')"));
    client.folder.write("writable/update/src/greeting.lua", "return 'patched greeting'\n");
    EXPECT_EQ(client.run(), 0) << client.err;
    EXPECT_NE(client.err.find("patched greeting"), std::string::npos) << client.err;

    // Without the patch the module comes from the bundle's src/.
    std::remove((client.writable + "update/src/greeting.lua").c_str());
    EXPECT_EQ(client.run(), 0) << client.err;
    EXPECT_NE(client.err.find("shipped greeting"), std::string::npos) << client.err;
}

// Encrypted scripts decrypt with the build's key; one made with another key does not load. The
// fixture's script is "return 42": that it ran shows in the launch failing on its result.
TEST(E2eClientScriptTest, EncryptedEntryScriptNeedsTheBuildKey)
{
    ClientRun good;
    good.script("src/main.luac", readFile(KITE_TEST_FIXTURES "/lua/signed_return42.luac"));
    EXPECT_EQ(good.run(), 1);
    EXPECT_NE(good.err.find("src/main.lua returned 42"), std::string::npos) << good.err;

    ClientRun wrongKey;
    wrongKey.script("src/main.luac", readFile(KITE_TEST_FIXTURES "/lua/signed_wrongkey.luac"));
    EXPECT_EQ(wrongKey.run(), 1);
    EXPECT_NE(wrongKey.err.find("cannot be decrypted"), std::string::npos) << wrongKey.err;
}

// The server table is read before the entry script: without it the launch stops and says why.
TEST(E2eClientScriptTest, AServerTableThatCannotBeReadStopsTheLaunch)
{
    struct Row
    {
        const char* text; // null: no server.xml
        const char* message;
    };
    const Row rows[] = {{nullptr, "kite-client: server.xml is missing"},
                        {"<server><host", "kite-client: server.xml cannot be read"},
                        {"<other/>", "kite-client: server.xml cannot be read"}};
    for (const Row& row : rows) {
        ClientRun client;
        client.writeServerXml = false;
        if (row.text)
            client.script("server.xml", row.text);
        client.script("src/main.lua", mainScript("io.stderr:write('main ran\\n')"));
        EXPECT_EQ(client.run(), 1);
        EXPECT_NE(client.err.find(row.message), std::string::npos) << client.err;
        EXPECT_EQ(client.err.find("main ran"), std::string::npos) << client.err;
    }
}

// In a window as headless: a launch that fails ends the client with the reason and a non-zero
// status, instead of leaving an empty window open. The run has no frame limit: only the failure
// ends it (timeout ends a client that hangs, with status 124).
TEST(E2eClientScriptTest, AFailedLaunchInAWindowEndsTheClient)
{
    ClientRun client;
    client.script("src/main.lua", mainScript("local t = nil; return t.field"));
    const int status = client.run("", false);
    EXPECT_EQ(status, 1) << client.err;
    EXPECT_NE(client.err.find("src/main.lua failed"), std::string::npos) << client.err;
}

} // namespace
