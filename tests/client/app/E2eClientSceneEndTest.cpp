#include <gtest/gtest.h>

#include "client/app/ClientRun.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

using kite::test::runShell;
using kite::test::Shot;
using kite::test::TempFolder;

namespace {

// The GL driver leaves allocations at exit that a leak checker cannot name.
const char kClient[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " KITE_CLIENT_PATH;

// A game that says each time it hears the run's end; at its third frame it runs the case's lines,
// with `director`, its scene `scene` and a scene `preloaded` made and kept a frame early.
std::string game(const std::string& atFrameThree)
{
    return R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
director:runWithScene(scene)
local heard = 0
local listener = kt.EventListenerCustom:create("kite_run_end", function()
    heard = heard + 1
    io.stdout:write("run end " .. heard .. "\n")
    io.stdout:flush()
end)
director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
local preloaded
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 2 then
        preloaded = kt.Scene:create()
        preloaded:retain()
    elseif frames == 3 then
)" + atFrameThree +
           R"(
    elseif frames == 5 and ENDS_LATER then
        director:endToLua()
    end
end, 0, false)
)";
}

Shot runGame(const TempFolder& folder, const std::string& mainLua, const std::string& frames = "40")
{
    folder.write("bundle/server.xml", "<server/>\n");
    folder.write("bundle/src/main.lua", mainLua);
    return runShell(std::string(kClient) + " --headless --size 64x48 --frames " + frames + " --bundle " +
                        folder.path() + "bundle --writable " + folder.path() + "writable",
                    folder.path() + "out.txt", folder.path() + "err.txt");
}

void expectNoSanitizerReport(const std::string& err)
{
    for (const char* report : {"AddressSanitizer", "runtime error", "corrupted"})
        EXPECT_EQ(err.find(report), std::string::npos) << err;
}

// The game ends itself from a callback, or changes scene in a way that ends it, while a transition
// runs or the stack empties: it hears the end once, and the client exits cleanly.
TEST(E2eClientSceneEndTest, AnEndAskedForAroundASceneChangeIsHeardOnce)
{
    struct Case
    {
        const char* name;
        std::string lines;
    };
    const Case cases[] = {
        {"the game's end while a fade runs",
         "director:replaceScene(kt.TransitionFade:create(1000, kt.Scene:create())); ENDS_LATER = true"},
        {"a fade and the game's end in one callback",
         "director:replaceScene(kt.TransitionFade:create(1000, kt.Scene:create())); director:endToLua()"},
        // The pop asked for the end, and it stands: the new scene runs until then.
        {"the last scene popped, then a scene in its place",
         "director:popScene(); director:replaceScene(kt.Scene:create())"},
        {"an exit handler pops while a scene made earlier replaces its scene",
         "scene:registerScriptHandler(function(event) if event == 'exit' then director:popScene() end end)\n"
         "director:replaceScene(preloaded); preloaded:release()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const Shot ended = runGame(folder, game(c.lines));
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
        EXPECT_NE(ended.out.find("run end 1\n"), std::string::npos) << ended.out;
        EXPECT_EQ(ended.out.find("run end 2"), std::string::npos) << ended.out;
        expectNoSanitizerReport(ended.err);
    }
}

// A handler that only logs returns nothing; the client's report still says what failed, where.
TEST(E2eClientSceneEndTest, AScriptErrorIsReportedAsRaisedWhateverTheHandlerReturns)
{
    const char* handlers[] = {"function __G__TRACKBACK__(message) io.stdout:write('logged\\n') end",
                              "function __G__TRACKBACK__(message) return 'handled' end"};
    for (const char* handler : handlers) {
        SCOPED_TRACE(handler);
        TempFolder folder;
        const Shot ended = runGame(folder, std::string(handler) + "\n" + game("local t = nil; return t.boom"));
        EXPECT_EQ(ended.exitCode, 1) << ended.err;
        for (const char* text :
             {"kite-client: script error: ", "attempt to index local 't'", "stack traceback:", "main.lua"})
            EXPECT_NE(ended.err.find(text), std::string::npos) << "no '" << text << "' in:\n" << ended.err;
        EXPECT_EQ(ended.err.find("an error value of type"), std::string::npos) << ended.err;
        expectNoSanitizerReport(ended.err);
    }
}

} // namespace
