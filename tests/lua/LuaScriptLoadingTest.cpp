/*
 * Tests how scripts get from disk or memory into the Lua VM: finding the file, decrypting it,
 * unpacking a container and deciding whether bytecode may run. Temporary folders stand in for the
 * bundle and writable paths, and small scripts return distinct values so that a result tells which
 * file was loaded. The same contents are often sent through luaLoadBuffer, executeScriptFile and
 * require, since the routes differ in search order and in how they report errors. Further tests
 * call xxtea_decrypt directly with vectors from fixture files. The last group runs bytecode with
 * and without trust.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptKey.h"
#include "lua/core/Xxtea.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"

using namespace kite;
using kite::test::LuaTest;

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name)
{
    return std::string(KITE_TEST_FIXTURES) + "/lua/" + name;
}

// Reads in binary mode so that encrypted and compressed bytes arrive unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Two digits make one byte, so "0aff" gives 10 and 255, and a single digit left at the end is
// dropped. "-" stands for no bytes, because fields read with >> can never be empty.
std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    if (hex == "-")
        return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A scratch folder of script files, removed at the end of the test.
class ScriptFolder
{
public:
    ScriptFolder()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kite-lua-XXXXXX";
        _root = mkdtemp(pattern);
    }
    ~ScriptFolder() { fs::remove_all(_root); }

    std::string write(const std::string& relative, const std::string& content) const
    {
        const fs::path path = fs::path(_root) / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the content is in
        // the file before the caller loads it.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    void remove(const std::string& relative) const { fs::remove(fs::path(_root) / relative); }
    std::string path(const std::string& relative = "") const
    {
        // The root comes back without a trailing slash, which is why callers add "/" where they
        // need a folder prefix.
        return relative.empty() ? _root : (fs::path(_root) / relative).string();
    }

private:
    std::string _root;
};

// Relative names resolve in a bundle folder of the test's own, through a fresh file lookup.
class LuaScriptLoadingTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Both paths are set before the shared FileUtils instance is replaced, so the new instance
        // starts out with this test's folders and without lookups from an earlier test.
        FileUtilsLinux::setBundlePath(bundle.path() + "/");
        FileUtilsLinux::setDefaultWritablePath(writable.path() + "/");
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }
    void TearDown() override
    {
        // The instance is dropped while the folders still exist; they are deleted later, when the
        // fixture's members are destroyed. A later test therefore does not search paths that are
        // gone.
        FileUtils::destroyInstance();
        FileUtilsLinux::setBundlePath("");
        FileUtilsLinux::setDefaultWritablePath("");
        LuaTest::TearDown();
    }
    // Loads bytes as a script file; returns the status and leaves the message in lastMessage.
    int load(const std::string& bytes)
    {
        const int status = stack->luaLoadBuffer(L, bytes.data(), static_cast<int>(bytes.size()), "chunk");
        // The message is copied before the stack is cleared, because the pointer from lua_tostring
        // is good only while the string stays on the stack.
        lastMessage = status == 0 ? "" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return status;
    }
    void useApplicationKey()
    {
        stack->setXXTEAKeyAndSign(ScriptKey::key(), ScriptKey::keyLength(), ScriptKey::sign(), ScriptKey::signLength());
    }

    std::string lastMessage;
    ScriptFolder bundle;
    ScriptFolder writable;
    FileUtils* files = nullptr;
};

TEST_F(LuaScriptLoadingTest, EntryScriptResolvesThroughTheSearchPathsSourceFirst)
{
    files->setSearchPaths({writable.path() + "/update/", ""});
    bundle.write("src/main.lua", "return 1");
    writable.write("update/src/main.lua", "return 10");
    EXPECT_EQ(engine->executeScriptFile("src/main.lua"), 10) << "the update folder shadows the bundle";

    writable.remove("update/src/main.lua");
    writable.write("update/src/main.luac", "return 20");
    // The file utilities remember resolved names, so the cache is purged after files change;
    // otherwise a lookup could still answer with the removed path.
    files->purgeCachedEntries();
    // The update folder is searched first but holds just the .luac, while the bundle has the .lua.
    // The .lua is tried in both folders before .luac is considered, so the result is 1 and not 20.
    EXPECT_EQ(engine->executeScriptFile("src/main.lua"), 1) << ".lua anywhere comes before .luac";

    bundle.remove("src/main.lua");
    files->purgeCachedEntries();
    EXPECT_EQ(engine->executeScriptFile("src/main.lua"), 20);
}

TEST_F(LuaScriptLoadingTest, RequireResolvesRelativeEntriesThroughTheSearchPaths)
{
    ScriptFolder other;
    files->setSearchPaths({writable.path() + "/update/", ""});
    // The relative first entry goes through the search paths, whereas the second names a folder
    // directly. The bundle's source is reached through the first, so the compiled file in the
    // other folder is not used.
    run("package.path = './?.lua;" + other.path() + "/?.lua'");
    bundle.write("app/views/MainScene.lua", "return 'bundle source'");
    other.write("app/views/MainScene.luac", "return 'other compiled'");
    EXPECT_EQ(dump("require 'app.views.MainScene'"), "\"bundle source\"") << "the first entry wins";

    writable.write("update/app/views/MainScene.luac", "return 'update compiled'");
    files->purgeCachedEntries();
    // reload runs the module again although require has already stored a result, and the new value
    // replaces it in package.loaded. Here the update folder's .luac wins over the bundle's .lua,
    // unlike the order for entry scripts.
    EXPECT_EQ(engine->reload("app.views.MainScene"), 0);
    EXPECT_EQ(dump("package.loaded['app.views.MainScene']"), "\"update compiled\"");
}

TEST_F(LuaScriptLoadingTest, EntryScriptPrefersSourceOverCompiled)
{
    ScriptFolder folder;
    folder.write("src/main.lua", "return 1");
    folder.write("src/main.luac", "return 2");
    const std::string source = folder.path("src/main.lua");
    const std::string compiled = folder.path("src/main.luac");

    EXPECT_EQ(engine->executeScriptFile(source.c_str()), 1);
    EXPECT_EQ(engine->executeScriptFile(compiled.c_str()), 1) << "a .luac name looks for .lua first as well";
    folder.remove("src/main.lua");
    EXPECT_EQ(engine->executeScriptFile(source.c_str()), 2);
    folder.remove("src/main.luac");
    EXPECT_EQ(engine->executeScriptFile(source.c_str()), 0) << "a missing entry script runs nothing";
    EXPECT_EQ(stackTop(), 0);
}

// A script file that is there but cannot be read is an error the host hears of; a missing or an
// empty one is not.
TEST_F(LuaScriptLoadingTest, EntryScriptThatCannotBeReadCountsAnError)
{
    ScriptFolder folder;
    // A directory with a script's name exists but cannot be read as a file, which provokes the
    // error even when the tests run as root.
    fs::create_directories(folder.path("folder.lua"));
    folder.write("empty.lua", "");
    const std::string unreadable = folder.write("unreadable.lua", "return 1");
    fs::permissions(unreadable, fs::perms::none);
    // Root reads whatever the permissions say.
    const bool canRead = std::ifstream(unreadable).good();

    std::vector<std::string> reported;
    // The reporter holds a reference to the local vector, so it is unset at the end of the test,
    // before the vector goes away.
    stack->setErrorReporter([&](const std::string& message, const std::string&) { reported.push_back(message); });
    EXPECT_EQ(engine->executeScriptFile(folder.path("missing.lua").c_str()), 0);
    EXPECT_EQ(engine->executeScriptFile(folder.path("empty.lua").c_str()), 0);
    // Returning 0 does not tell failure from success with no result; the error count does, and it
    // must still be 0 here.
    EXPECT_EQ(stack->getErrorCount(), 0u) << stack->getLastError();

    EXPECT_EQ(engine->executeScriptFile(folder.path("folder.lua").c_str()), 0);
    EXPECT_EQ(stack->getErrorCount(), 1u);
    EXPECT_EQ(stack->getLastError(), "cannot read the script file " + folder.path("folder.lua"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], stack->getLastError());
    if (!canRead) {
        EXPECT_EQ(engine->executeScriptFile(unreadable.c_str()), 0);
        EXPECT_EQ(stack->getErrorCount(), 2u);
        EXPECT_NE(stack->getLastError().find("unreadable.lua"), std::string::npos) << stack->getLastError();
    }
    stack->setErrorReporter(nullptr);
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaScriptLoadingTest, EntryScriptNamesLoseTheirExtensionLikeThis)
{
    ScriptFolder folder;
    folder.write("a.lua", "return 3");
    folder.write("b.lua.bak", "return 5");
    // "a.luacb" is cut where ".luac" begins, which leaves "a", and then a.lua is found and returns
    // 3.
    EXPECT_EQ(engine->executeScriptFile(folder.path("a.luacb").c_str()), 3) << "cut at .luac";
    EXPECT_EQ(engine->executeScriptFile(folder.path("a").c_str()), 3);
    // The ".lua" in the middle of this name is not cut, so the file is looked up under its full
    // name.
    EXPECT_EQ(engine->executeScriptFile(folder.path("b.lua.bak").c_str()), 5) << "used unchanged";
}

TEST_F(LuaScriptLoadingTest, EntryScriptLoadErrorsReturnZeroAndChunksAreNamedByPath)
{
    ScriptFolder folder;
    const std::string broken = folder.write("broken.lua", "return = 1");
    EXPECT_EQ(engine->executeScriptFile(broken.c_str()), 0);
    const std::string thrower = folder.write("thrower.lua", "error('boom')");
    // Errors raised while a script runs are passed to this global function, which keeps the
    // message for the checks below.
    run("function __G__TRACKBACK__(message) last_error = message end");
    EXPECT_EQ(engine->executeScriptFile(thrower.c_str()), 0);
    const std::string message = dump("last_error");
    // Lua writes the chunk as [string "path"]:1:, and dump escapes the closing quote, so the
    // search text has a backslash before it. Finding the path there shows that the chunk is named
    // after its file.
    EXPECT_NE(message.find(thrower + "\\\"]:1: boom"), std::string::npos) << message;
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaScriptLoadingTest, RequirePrefersCompiledInEachPathEntryInOrder)
{
    ScriptFolder first;
    ScriptFolder second;
    // The first entry starts with ".//" and must still reach the folder given by its absolute
    // path. The second names a folder that does not exist and has to be passed over, and the final
    // semicolon leaves an empty entry at the end.
    run("package.path = './/" + first.path().substr(1) + "/?.lua;/nonexistent/?/init.lua;" + second.path() +
        "/?.lua;'");

    first.write("app/views/MainScene.lua", "return 'first source'");
    first.write("app/views/MainScene.luac", "return 'first compiled'");
    second.write("app/views/MainScene.luac", "return 'second compiled'");
    second.write("only/Second.lua", "return 'second source'");
    second.write("only/Second.luac", "return 'second compiled'");

    EXPECT_EQ(dump("require 'app.views.MainScene'"), "\"first compiled\"");
    first.remove("app/views/MainScene.luac");
    // require returns the stored value while package.loaded has one, so it is cleared to force a
    // new search.
    run("package.loaded['app.views.MainScene'] = nil");
    EXPECT_EQ(dump("require 'app.views.MainScene'"), "\"first source\"") << "an earlier entry wins over .luac";
    EXPECT_EQ(dump("require 'only.Second'"), "\"second compiled\"");
    // With the extension cut, the name leads to only/Second again. The full name is a different
    // key in package.loaded, so this is a new load and not the stored value of the line before.
    EXPECT_EQ(dump("require 'only.Second.lua'"), "\"second compiled\"") << "the extension is cut first";
}

TEST_F(LuaScriptLoadingTest, RequireReportsMissingAndBrokenModules)
{
    ScriptFolder folder;
    run("package.path = '" + folder.path() + "/?.lua'");
    folder.write("broken.lua", "return = 1");
    EXPECT_EQ(dump("select(2, pcall(require, 'nowhere')):find(\"module 'nowhere' not found\") ~= nil"), "true");
    const std::string message = dump("select(2, pcall(require, 'broken'))");
    EXPECT_NE(message.find(folder.path("broken.lua") + ":1:"), std::string::npos) << message;
    // Calls the second loader directly with a table for the module name; it must raise an argument
    // error instead of searching.
    EXPECT_EQ(dump("select(2, pcall(package.loaders[2], {})):find('string expected') ~= nil"), "true");
}

TEST_F(LuaScriptLoadingTest, SignedScriptsDecryptWithTheKey)
{
    useApplicationKey();
    EXPECT_EQ(load(readFile(fixture("signed_return42.luac"))), 0);
    // Loading only compiles the chunk; running the same file shows that the decrypted text is the
    // real script, since it returns 42.
    EXPECT_EQ(engine->executeScriptFile(fixture("signed_return42.luac").c_str()), 42);

    // Without decryption a signed file is just text, and not Lua.
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_NE(load(readFile(fixture("signed_return42.luac"))), 0);
    EXPECT_EQ(lastMessage.find("decrypt"), std::string::npos) << lastMessage;
}

// One fixture that must fail to load. The name becomes the suffix of the test's name, and the
// message is the full expected text, including the "chunk: " prefix that comes from the chunk name
// given by load().
struct BadScriptCase
{
    const char* name;
    const char* file;
    const char* message;
};
KITE_PRINT_CASE_BY_NAME(BadScriptCase)

const BadScriptCase kBadScripts[] = {
    {"wrong_key", "signed_wrongkey.luac", "chunk: the script cannot be decrypted"},
    {"truncated", "signed_truncated.luac", "chunk: the script cannot be decrypted"},
    {"sign_only", "signed_sign_only.luac", "chunk: the script cannot be decrypted"},
    {"one_word", "signed_one_word.luac", "chunk: the script cannot be decrypted"},
    {"container_past_end", "container_past_end.luac", "chunk: script container runs past the end of the file"},
    {"container_short", "container_short.luac", "chunk: truncated script container"},
    {"container_bad_stream", "container_bad_stream.luac", "chunk: the script container cannot be unpacked"},
    {"container_cut_stream", "container_cut_stream.luac", "chunk: the script container cannot be unpacked"},
};

class LuaBadScriptTest : public LuaScriptLoadingTest, public ::testing::WithParamInterface<BadScriptCase>
{
};

// Bytes that do not decrypt or unpack are a load error, never an empty script that "worked".
TEST_P(LuaBadScriptTest, IsALoadErrorWithAMessage)
{
    const BadScriptCase& c = GetParam();
    useApplicationKey();
    EXPECT_EQ(load(readFile(fixture(c.file))), LUA_ERRSYNTAX);
    EXPECT_EQ(lastMessage, c.message);

    ScriptFolder folder;
    folder.write("bad.luac", readFile(fixture(c.file)));
    run("package.path = '" + folder.path() + "/?.lua'");
    const std::string error = dump("select(2, pcall(require, 'bad'))");
    // The first 7 characters, "chunk: ", are left out, because require names the chunk differently
    // and just the rest of the message is the same.
    EXPECT_NE(error.find(std::string(c.message).substr(7)), std::string::npos) << error;
    EXPECT_EQ(engine->executeScriptFile(folder.path("bad.luac").c_str()), 0);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, which limits what a new case may be called.
INSTANTIATE_TEST_SUITE_P(LuaFiles, LuaBadScriptTest, ::testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LuaScriptLoadingTest, ContainersInflateZlibAndGzipStreamsAtTheirOffset)
{
    // No key is set yet, so containers are recognised without decryption. The three fixtures
    // return 7, which proves that the unpacked text was run.
    for (const char* name : {"container_zlib.luac", "container_gzip.luac", "container_gap.luac"}) {
        EXPECT_EQ(load(readFile(fixture(name))), 0) << name << ": " << lastMessage;
        EXPECT_EQ(engine->executeScriptFile(fixture(name).c_str()), 7) << name;
    }
    useApplicationKey();
    EXPECT_EQ(engine->executeScriptFile(fixture("container_zlib.luac").c_str()), 7) << "with decryption on as well";
}

TEST_F(LuaScriptLoadingTest, ChunksShorterThanTheSignLoadAsPlainText)
{
    // The sign has 8 bytes and is also a valid Lua comment. "--" and the 7 bytes of "--SIGNE" are
    // too short to match and load as comments. The full "--SIGNED" matches, leaves nothing to
    // decrypt and is an error, though as plain text it would have loaded.
    stack->setXXTEAKeyAndSign("key", 3, "--SIGNED", 8);
    EXPECT_EQ(load("--"), 0);
    EXPECT_EQ(load("--SIGNE"), 0);
    EXPECT_EQ(load("--SIGNED"), LUA_ERRSYNTAX);
}

TEST_F(LuaScriptLoadingTest, RequireFindsEncryptedModules)
{
    useApplicationKey();
    ScriptFolder folder;
    folder.write("secret.luac", readFile(fixture("signed_return42.luac")));
    run("package.path = '" + folder.path() + "/?.lua'");
    // The value is the number 42, so dump prints it without the quotes a string would have.
    EXPECT_EQ(dump("require 'secret'"), "42");
}

TEST_F(LuaScriptLoadingTest, BuildKeyDefaultsToTheApplicationKey)
{
    // The strings are built from pointer and length, so a wrong length fails too. The signed
    // fixtures were made for this key and sign; changing either means making them again.
    EXPECT_EQ(std::string(ScriptKey::key(), ScriptKey::keyLength()), "Qp8vNw");
    EXPECT_EQ(std::string(ScriptKey::sign(), ScriptKey::signLength()), "OIUHP");
}

// Known answers computed by the independent cipher in tools/make_lua_fixtures.py.
TEST(LuaXxteaTest, DecryptsTheKnownAnswerVectors)
{
    std::ifstream vectors(fixture("xxtea_vectors.txt"));
    ASSERT_TRUE(vectors.good());
    std::string keyHex;
    std::string plainHex;
    std::string cipherHex;
    int count = 0;
    while (vectors >> keyHex >> plainHex >> cipherHex) {
        const auto key = fromHex(keyHex);
        const auto plain = fromHex(plainHex);
        const auto cipher = fromHex(cipherHex);
        // 99 is a value the function has to overwrite, so the checks on length cannot pass by
        // accident.
        uint32_t length = 99;
        unsigned char* result = xxtea_decrypt(cipher.data(), static_cast<uint32_t>(cipher.size()), key.data(),
                                              static_cast<uint32_t>(key.size()), &length);
        ASSERT_NE(result, nullptr) << "vector " << count;
        EXPECT_EQ(std::vector<unsigned char>(result, result + length), plain) << "vector " << count;
        // The buffer holds one byte more than length reports, a zero, so the result can also be
        // read as a C string.
        EXPECT_EQ(result[length], 0) << "zero-terminated";
        // The caller owns the returned buffer and gives it back with free.
        std::free(result);

        // Any other key fails the length check.
        const unsigned char other[] = "another key";
        length = 99;
        EXPECT_EQ(xxtea_decrypt(cipher.data(), static_cast<uint32_t>(cipher.size()), other, 11, &length), nullptr);
        EXPECT_EQ(length, 0u);
        ++count;
    }
    // A vector file cut short would end the loop early without a failure, so the number of vectors
    // is checked as well.
    EXPECT_EQ(count, 32);
}

// Payloads that decrypt but whose length word does not fit their size.
TEST(LuaXxteaTest, RejectsLengthsThatDoNotFitTheData)
{
    std::ifstream vectors(fixture("xxtea_bad_lengths.txt"));
    std::string keyHex;
    std::string cipherHex;
    int count = 0;
    while (vectors >> keyHex >> cipherHex) {
        const auto key = fromHex(keyHex);
        const auto cipher = fromHex(cipherHex);
        uint32_t length = 99;
        EXPECT_EQ(xxtea_decrypt(cipher.data(), static_cast<uint32_t>(cipher.size()), key.data(),
                                static_cast<uint32_t>(key.size()), &length),
                  nullptr)
            << "vector " << count;
        EXPECT_EQ(length, 0u);
        ++count;
    }
    // If the fixture could not be opened, the loop would not run and the count would be 0, so this
    // check also covers a missing file.
    EXPECT_EQ(count, 3);
}

TEST(LuaXxteaTest, RejectsPayloadsWithoutRoomForALength)
{
    const unsigned char key[] = "Qp8vNw";
    const unsigned char word[4] = {0, 0, 0, 0};
    uint32_t length = 99;
    // XXTEA works on at least two 32-bit words, so a single word of 4 bytes is refused. The calls
    // below do the same for zero bytes and for a null pointer that comes with a size.
    EXPECT_EQ(xxtea_decrypt(word, 4, key, 6, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(xxtea_decrypt(word, 0, key, 6, &length), nullptr);
    EXPECT_EQ(xxtea_decrypt(nullptr, 4, key, 6, &length), nullptr);
}

} // namespace

// ---- precompiled scripts ---------------------------------------------------------------------

namespace {

// The part of the refusal message that the tests search for, without the chunk name in front of
// it.
const char kBytecodeRefused[] = "precompiled script refused";

} // namespace

// Adds bytecode and an explicit trust flag to the loading fixture, whose own load() leaves that
// argument out. Tests make bytecode with bytecodeOf and pass it to loadAs, or write it to a folder
// and run it from there.
class LuaBytecodeTrustTest : public LuaScriptLoadingTest
{
protected:
    // LuaJIT bytecode of a chunk, made by this VM.
    std::string bytecodeOf(const std::string& source)
    {
        // The bytecode is made by the VM that will load it, so its format always fits and no
        // fixture has to follow the LuaJIT build in use.
        run("__bytecode = string.dump(assert(loadstring(" + quoted(source) + ")))");
        lua_getglobal(L, "__bytecode");
        size_t length = 0;
        // Bytecode can contain zero bytes, so the length is taken from Lua, and the bytes are
        // copied before the pop lets go of the string.
        const char* bytes = lua_tolstring(L, -1, &length);
        std::string out(bytes, length);
        lua_pop(L, 1);
        return out;
    }
    // A long bracket needs no escapes, so quotes and backslashes in the text stay as they are. The
    // text must not contain "]==]" itself, and Lua would drop a newline at its very start.
    static std::string quoted(const std::string& text) { return "[==[" + text + "]==]"; }
    int loadAs(const std::string& bytes, bool trusted)
    {
        const int status = stack->luaLoadBuffer(L, bytes.data(), static_cast<int>(bytes.size()), "chunk", trusted);
        lastMessage = status == 0 ? "" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return status;
    }
};

TEST_F(LuaBytecodeTrustTest, BytecodeLoadsOnlyWhenTrusted)
{
    const std::string bytecode = bytecodeOf("return 7");
    // Lua bytecode starts with the escape byte 0x1B. Checking it makes sure the test really has
    // bytecode, as source text would load with either flag.
    ASSERT_EQ(static_cast<unsigned char>(bytecode[0]), 0x1Bu);
    EXPECT_EQ(loadAs(bytecode, true), 0) << lastMessage;
    EXPECT_EQ(loadAs(bytecode, false), LUA_ERRSYNTAX);
    EXPECT_NE(lastMessage.find(kBytecodeRefused), std::string::npos) << lastMessage;
    EXPECT_EQ(lastMessage.find("chunk: "), 0u) << "the message names the chunk";
    // Source text is the same trusted or not.
    EXPECT_EQ(loadAs("return 1", false), 0);
}

TEST_F(LuaBytecodeTrustTest, BytecodeInsideEncryptedFilesAndContainersIsRefusedToo)
{
    useApplicationKey();
    for (const char* name : {"signed_bytecode.luac", "container_bytecode.luac"}) {
        SCOPED_TRACE(name);
        // The files do not begin with the bytecode signature themselves, so the check has to look
        // at the decrypted or unpacked bytes. The message tells this refusal from a decryption or
        // unpacking error.
        EXPECT_EQ(loadAs(readFile(fixture(name)), false), LUA_ERRSYNTAX);
        EXPECT_NE(lastMessage.find(kBytecodeRefused), std::string::npos) << lastMessage;
    }
}

TEST_F(LuaBytecodeTrustTest, ScriptFilesAreTrustedOnlyInsideTrustedFolders)
{
    const std::string bytecode = bytecodeOf("return 9");
    bundle.write("src/compiled.luac", bytecode);
    writable.write("compiled.luac", bytecode);
    writable.write("source.lua", "return 5");

    // No trusted folder yet: bytecode is refused even from the bundle.
    EXPECT_EQ(engine->executeScriptFile(bundle.path("src/compiled.luac").c_str()), 0);
    EXPECT_NE(stack->getLastError().find(kBytecodeRefused), std::string::npos) << stack->getLastError();

    // Nothing but the folder registration changes between the two runs, so the same file goes from
    // refused to returning 9.
    stack->addTrustedScriptFolder(bundle.path());
    EXPECT_EQ(engine->executeScriptFile(bundle.path("src/compiled.luac").c_str()), 9);
    EXPECT_EQ(engine->executeScriptFile("src/compiled.luac"), 9) << "relative names resolve through the search paths";

    // A file uploaded into the writable folder stays untrusted, also when named through the bundle.
    const unsigned int errors = stack->getErrorCount();
    EXPECT_EQ(engine->executeScriptFile(writable.path("compiled.luac").c_str()), 0);
    // The text of this path starts with the bundle folder, but ".." leads out of it into the
    // writable one. Comparing prefixes alone would accept it, so the path has to be resolved
    // first.
    EXPECT_EQ(engine->executeScriptFile(
                  (bundle.path() + "/../" + fs::path(writable.path()).filename().string() + "/compiled.luac").c_str()),
              0);
    // Both refusals are counted, one for the direct path and one for the path through the bundle.
    EXPECT_EQ(stack->getErrorCount(), errors + 2);
    EXPECT_NE(stack->getLastError().find(kBytecodeRefused), std::string::npos) << stack->getLastError();
    EXPECT_EQ(engine->executeScriptFile(writable.path("source.lua").c_str()), 5) << "source loads from anywhere";

    EXPECT_TRUE(stack->isTrustedScriptPath(bundle.path("src/compiled.luac")));
    // The path lies in the registered folder, but no such file exists, and the answer is false.
    EXPECT_FALSE(stack->isTrustedScriptPath(bundle.path("src/missing.luac")));
    EXPECT_FALSE(stack->isTrustedScriptPath(writable.path("compiled.luac")));
}

TEST_F(LuaBytecodeTrustTest, RequireLoadsBytecodeModulesOnlyFromTrustedFolders)
{
    const std::string bytecode = bytecodeOf("return 'compiled'");
    bundle.write("mods/trusted.luac", bytecode);
    writable.write("mods/untrusted.luac", bytecode);
    stack->addTrustedScriptFolder(bundle.path());
    // Both modules hold the same bytes, so the folder they come from is the only reason for the
    // different results.
    run("package.path = '" + bundle.path() + "/mods/?.lua;" + writable.path() + "/mods/?.lua'");
    EXPECT_EQ(dump("require('trusted')"), "\"compiled\"");
    const std::string error = dump("select(2, pcall(require, 'untrusted'))");
    EXPECT_NE(error.find(kBytecodeRefused), std::string::npos) << error;
}

TEST_F(LuaBytecodeTrustTest, StringsAreNeverLoadedAsBytecode)
{
    // A chunk of the signature byte and text: as a string it is refused before the VM reads it.
    const unsigned int errors = stack->getErrorCount();
    // The escape \x02 ends before the "r", which is not a hex digit, so the string is the
    // signature bytes followed by "return 1". Had it been run as a script, the result would be 1
    // and not 0.
    EXPECT_EQ(engine->executeString("\x1bLJ\x02return 1"), 0);
    EXPECT_EQ(stack->getErrorCount(), errors + 1);
}
