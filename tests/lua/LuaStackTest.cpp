/*
 * Exercises the native layer between C++ and Lua: how results and errors come back from a call,
 * how functions are held by integer id, and how native values become Lua ones. A typical test
 * defines globals with run, pushes arguments, calls through the engine or its stack, and reads the
 * script's state back as text with dump. Handler tests fetch a global, trade it for an id with
 * toluafix_ref_function and pop the global again, so that stackTop then shows what the call itself
 * left behind. Errors are observed from both sides: through the script global __G__TRACKBACK__ and
 * through the stack's error count, last error and reporter.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <string>
#include <vector>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "base/KtArrayObject.h"
#include "base/KtBool.h"
#include "base/KtDouble.h"
#include "base/KtString.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using kite::test::LogCapture;
using kite::test::LuaTest;

namespace {

using LuaStackTest = LuaTest;

// One function body and the int that the native caller must get from its first result.
struct ResultCase
{
    // Also the suffix of the generated test's name, so it must be unique and hold just letters,
    // digits and underscores.
    const char* name;
    const char* body; // what the function returns
    int expected;
};
KITE_PRINT_CASE_BY_NAME(ResultCase)

const ResultCase kResultCases[] = {
    {"true", "return true", 1},
    {"false", "return false", 0},
    {"numeric_text", "return '7'", 7},
    {"numeric_text_with_fraction", "return ' 3.9 '", 3},
    {"text", "return 'seven'", 0},
    {"positive_fraction", "return 2.9", 2},
    {"negative_fraction", "return -2.9", -2},
    {"table", "return {}", 0},
    {"nothing", "return", 0},
    {"nil", "return nil", 0},
    {"first_of_two", "return 5, 6", 5},
    {"beyond_int", "return 1e300", 2147483647},
    {"nan", "return 0/0", 0},
};

// Runs once per row of kResultCases. Text that reads as a number is converted first and the
// fraction is then cut toward zero: ' 3.9 ' gives 3 and -2.9 gives -2. Values with no number in
// them, and NaN, give 0, while 1e300 is held at the largest int.
class LuaResultConversionTest : public LuaTest, public ::testing::WithParamInterface<ResultCase>
{
};

// Every way of calling Lua turns the first result into an int the same way.
TEST_P(LuaResultConversionTest, EveryExecuteOperationConvertsTheFirstResult)
{
    const ResultCase& c = GetParam();
    // The same body serves twice: wrapped as a global function here, and run directly as a chunk
    // by executeString below, where the chunk's own return supplies the result.
    run(std::string("function probe(...) ") + c.body + " end");

    EXPECT_EQ(engine->executeString(c.body), c.expected) << "executeString";
    EXPECT_EQ(engine->executeGlobalFunction("probe"), c.expected) << "executeGlobalFunction";

    // Arguments go on the stack before the call, and the count passed with the call says how many
    // belong to it. The body ignores them, so the result must not change.
    stack->pushInt(1);
    stack->pushString("two");
    EXPECT_EQ(engine->executeGlobalFunction("probe", 2), c.expected) << "executeGlobalFunction with arguments";

    lua_getglobal(L, "probe");
    // The id keeps the function reachable without the stack, so the fetched global can be popped
    // before the call.
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    stack->pushNil();
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 1), c.expected) << "executeFunctionByHandler";
    EXPECT_EQ(stackTop(), 0);
}

INSTANTIATE_TEST_SUITE_P(LuaResults, LuaResultConversionTest, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LuaStackTest, FailuresReturnZeroAndLeaveTheStackAsItWas)
{
    // A marker below everything else: the depth must return to 1 after each failed global call,
    // which shows that the failure removed its own values and no more.
    stack->pushInt(99);
    EXPECT_EQ(stack->executeString("return = ="), 0);
    EXPECT_EQ(stack->executeGlobalFunction("no_such_function"), 0);
    EXPECT_EQ(stackTop(), 1);

    // The depth is 3 here (99, 1, 2). The lookup fails before anything can consume the arguments,
    // so the failing call has to drop them itself.
    stack->pushInt(1);
    stack->pushInt(2);
    EXPECT_EQ(stack->executeGlobalFunction("no_such_function", 2), 0);
    EXPECT_EQ(stackTop(), 1) << "the two arguments go as well";

    run("not_a_function = 5");
    EXPECT_EQ(stack->executeGlobalFunction("not_a_function"), 0);
    EXPECT_EQ(stackTop(), 1);

    // The depth is 2 here, the marker and the argument. Unlike the global calls above, a call by
    // id takes the marker too, even when the id is unknown.
    stack->pushString("argument");
    EXPECT_EQ(stack->executeFunctionByHandler(987654, 1), 0);
    EXPECT_EQ(stackTop(), 0) << "a handler call always empties the stack";

    // An unknown id yields -1 rather than 0, the value toluafix_ref_function gives for something
    // that is not a function.
    EXPECT_EQ(stack->reallocateScriptHandler(987654), -1);
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaStackTest, ErrorsReachTheScriptMessageHandlerAndTheCallReturnsZero)
{
    EXPECT_EQ(engine->executeString("error('no handler yet')"), 0);

    // The handler returns text on purpose: that value must not turn into the call's result, which
    // stays 0.
    run("errors = {} function __G__TRACKBACK__(message) errors[#errors + 1] = message return 'ignored' end");
    // Level 0 keeps Lua from putting the chunk name and line before the message, so the recorded
    // text can be compared exactly.
    EXPECT_EQ(engine->executeString("error('first', 0)"), 0);
    run("function fails(a) error('second ' .. a, 0) end");
    stack->pushString("x");
    EXPECT_EQ(engine->executeGlobalFunction("fails", 1), 0);
    EXPECT_EQ(dump("errors"), R"({[1]="first",[2]="second x"})");
    EXPECT_EQ(stackTop(), 0);
}

// Every road into Lua counts the errors that escape it; errors a script catches itself do not count.
TEST_F(LuaStackTest, ErrorsThatEscapeACallAreCountedWithTheirMessage)
{
    // The prefix makes it visible whether a stored message went through the handler.
    run("function __G__TRACKBACK__(message) return 'handled: ' .. tostring(message) end");
    EXPECT_EQ(stack->getErrorCount(), 0u);
    // pcall ends the error inside the script, so the chunk still returns 1 and nothing is counted.
    EXPECT_EQ(engine->executeString("pcall(error, 'caught') return 1"), 1);
    EXPECT_EQ(stack->getErrorCount(), 0u) << "an error the script caught";

    EXPECT_EQ(engine->executeString("return = ="), 0);
    EXPECT_EQ(stack->getErrorCount(), 1u);
    EXPECT_NE(stack->getLastError().find(":1: unexpected symbol near '='"), std::string::npos) << stack->getLastError();
    EXPECT_EQ(stackTop(), 0);

    EXPECT_EQ(engine->executeString("error('plain', 0)"), 0);
    EXPECT_EQ(stack->getErrorCount(), 2u);
    EXPECT_EQ(stack->getLastError(), "handled: plain");

    // The error value is a table, which has no text of its own; the handler's tostring copes with
    // it here, and the same function is used again below with no handler set.
    run("function fails() error({}) end");
    EXPECT_EQ(engine->executeGlobalFunction("fails", 0), 0);
    EXPECT_EQ(stack->getErrorCount(), 3u);

    lua_getglobal(L, "fails");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 0);
    EXPECT_EQ(stack->getErrorCount(), 4u);
    // Two more failing calls take the count from 4 to 6. Both report failure as 0 through their
    // status, not through a converted result.
    EXPECT_EQ(stack->executeFunctionReturnArray(handler, 0, 1, *__Array::create()), 0);
    EXPECT_EQ(stack->executeFunction(handler, 0, 1, [](lua_State*, int) {}), 0);
    EXPECT_EQ(stack->getErrorCount(), 6u);

    // Without a message handler the raw error value is kept.
    run("__G__TRACKBACK__ = nil");
    EXPECT_EQ(engine->executeGlobalFunction("fails"), 0);
    EXPECT_EQ(stack->getErrorCount(), 7u);
    EXPECT_EQ(stack->getLastError(), "(an error value of type table)");
    EXPECT_EQ(stackTop(), 0);
}

// The host is told of each error as raised, with the traceback of where it was raised, with or
// without a script handler and whatever that handler returns; the handler gets the raw message.
TEST_F(LuaStackTest, ErrorReporterGetsEveryErrorWithItsTraceback)
{
    // One call of the reporter, copied so that it can be examined after the Lua call has returned.
    struct Report
    {
        std::string message, traceback;
    };
    std::vector<Report> reports;
    // The lambda holds a reference to the local vector, so the reporter is taken off again before
    // the test ends.
    stack->setErrorReporter([&](const std::string& message, const std::string& traceback) {
        reports.push_back({message, traceback});
    });
    // Two nested named functions give the traceback a frame to look for: the fault is raised in
    // inner, below outer.
    run("function inner() local t = nil; return t.x end function outer() inner() end");
    // No handler, one that returns nothing, and one that returns text. The order matters: the
    // checks after the loop rely on the last one having run last, and on seen being left by the
    // second.
    const char* handlers[] = {"__G__TRACKBACK__ = nil", "function __G__TRACKBACK__(m) seen = m end",
                              "function __G__TRACKBACK__(m) return 'handled' end"};
    for (const char* handler : handlers) {
        SCOPED_TRACE(handler);
        run(handler);
        // Cleared after the handler's own chunk has run, so that exactly one report can come from
        // outer.
        reports.clear();
        EXPECT_EQ(engine->executeGlobalFunction("outer"), 0);
        ASSERT_EQ(reports.size(), 1u);
        // The error as raised, whether the handler returns nothing, or something else.
        EXPECT_NE(reports[0].message.find("attempt to index local 't'"), std::string::npos) << reports[0].message;
        for (const char* text : {"stack traceback:", "in function 'inner'"})
            EXPECT_NE(reports[0].traceback.find(text), std::string::npos) << reports[0].traceback;
    }
    EXPECT_EQ(stack->getLastError(), "handled") << "the call's error value is what the handler returned";
    EXPECT_NE(dump("seen").find("attempt to index local 't'"), std::string::npos) << dump("seen");

    // A compile error has no traceback; the next call's traceback is its own.
    reports.clear();
    // The loop has just left a real traceback behind, so an empty one here shows that it is not
    // carried over to an error that has none.
    EXPECT_EQ(engine->executeString("return = ="), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].traceback, "");
    stack->setErrorReporter(nullptr);
    EXPECT_EQ(stackTop(), 0);
}

// An error raised on purpose (a table with a message) reaches the host as that sentence, marked,
// without a traceback, whatever the scripts' handler returns; a fault after it is a fault again.
TEST_F(LuaStackTest, AnErrorRaisedOnPurposeIsItsSentence)
{
    std::vector<std::string> tracebacks;
    stack->setErrorReporter([&](const std::string&, const std::string& traceback) { tracebacks.push_back(traceback); });
    // For a table, tostring gives a type name and an address, so finding the sentence in
    // getLastError proves that the handler's return value was not used for it.
    run("function __G__TRACKBACK__(m) return tostring(m) end");
    // Both functions raise tables; the message field is what sets stop apart from fault.
    run("function stop() error({message = 'The game server closed the connection.'}) end "
        "function fault() error({code = 3}) end");
    struct Case
    {
        const char* function;
        bool onPurpose;
        const char* message; // null: any
    };
    // The deliberate error comes before and after the fault, so the mark has to be cleared by one
    // call and set again by the next.
    const Case cases[] = {
        {"stop", true, "The game server closed the connection."},
        {"fault", false, nullptr},
        {"stop", true, "The game server closed the connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        tracebacks.clear();
        EXPECT_EQ(engine->executeGlobalFunction(c.function), 0);
        ASSERT_EQ(tracebacks.size(), 1u);
        EXPECT_EQ(stack->isLastErrorRaisedOnPurpose(), c.onPurpose);
        // The traceback is empty exactly when the error was deliberate; the fault must still bring
        // one.
        EXPECT_EQ(tracebacks[0].empty(), c.onPurpose) << tracebacks[0];
        // The fault's text contains a table address that differs from run to run, so it is not
        // compared.
        if (c.message) {
            EXPECT_EQ(stack->getLastError(), c.message);
        }
    }
    // A compile error must also clear the mark that the last case set.
    EXPECT_EQ(engine->executeString("return = ="), 0);
    EXPECT_FALSE(stack->isLastErrorRaisedOnPurpose());
    stack->setErrorReporter(nullptr);
    run("__G__TRACKBACK__ = nil");
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaStackTest, ReallocatedHandlerCallsTheSameFunctionUnderANewId)
{
    run("count = 0 function bump(n) count = count + n return count end");
    lua_getglobal(L, "bump");
    const int first = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);

    const int second = engine->reallocateScriptHandler(first);
    EXPECT_GT(second, first);
    EXPECT_EQ(stackTop(), 0);

    // Releasing the first id must leave the second working, since each holds the function on its
    // own.
    engine->removeScriptHandler(first);
    stack->pushInt(5);
    // count goes from 0 to 5. Had the released id below still reached bump, it would return 10
    // instead of 0.
    EXPECT_EQ(stack->executeFunctionByHandler(second, 1), 5);
    stack->pushInt(5);
    EXPECT_EQ(stack->executeFunctionByHandler(first, 1), 0) << "the released id holds nothing";
}

TEST_F(LuaStackTest, HandlerIdsCountUpAndOnlyFunctionsGetOne)
{
    // 0 stands for "no function", which is why real ids have to be above it.
    lua_newtable(L);
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
    lua_pop(L, 1);

    run("function f() end");
    lua_getglobal(L, "f");
    const int a = toluafix_ref_function(L, -1, 0);
    const int b = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1) << "the same function stored twice gets two ids";
}

TEST_F(LuaStackTest, PrintWritesNothingAndReleasePrintLogsTheTabJoinedText)
{
    // Captures from here on, so the silence of print and the two lines of release_print are both
    // measured from an empty list.
    LogCapture capture;
    run("print(nil, 1, true)");
    EXPECT_TRUE(capture.lines().empty());

    // Values without a plain text form are logged by type name, which keeps addresses out of the
    // line and makes it comparable.
    run("release_print(nil, 1, true, 2.5, 'text', {}, print, coroutine.create(function() end), io.stdout)");
    run("release_print()");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "[LUA-print] nil\t1\ttrue\t2.5\ttext\ttable\tfunction\tthread\tuserdata");
    EXPECT_EQ(capture.lines()[1], "[LUA-print] ");
}

TEST_F(LuaStackTest, AddLuaLoaderKeepsThePreloadSearcherFirst)
{
    // A copy of the searcher list, against which the shifted positions are compared.
    run("before = {} for i, f in ipairs(package.loaders) do before[i] = f end");
    // Null must add nothing; the list is expected to grow by one in total, from the second call.
    stack->addLuaLoader(nullptr);
    // A searcher that finds nothing returns a text, which require appends to its "module not
    // found" error. That text is how the last check knows the searcher was asked.
    auto loader = [](lua_State* state) -> int {
        lua_pushstring(state, "\n\tfrom the test loader");
        return 1;
    };
    stack->addLuaLoader(loader);
    // After init the engine's searcher is entry 2; the new one takes its place.
    EXPECT_EQ(dump("#package.loaders - #before"), "1");
    EXPECT_EQ(dump("package.loaders[1] == before[1]"), "true");
    // The old entries 2 and 3 move to 3 and 4, keeping their order.
    EXPECT_EQ(dump("package.loaders[3] == before[2] and package.loaders[4] == before[3]"), "true");
    EXPECT_EQ(dump("package.loaders[#package.loaders] == before[#before]"), "true");
    EXPECT_EQ(dump("select(2, pcall(require, 'nowhere')):find('from the test loader') ~= nil"), "true");
}

TEST_F(LuaStackTest, ReloadRequiresTheModuleAgain)
{
    // The preload function counts its runs and returns the count, so both the number of loads and
    // the stored module value can be read.
    run("loads = 0 package.preload['counted'] = function() loads = loads + 1 return loads end");
    // An empty or null name is reported as 1 and loads nothing.
    EXPECT_EQ(engine->reload(""), 1);
    EXPECT_EQ(engine->reload(nullptr), 1);
    EXPECT_EQ(dump("loads"), "0");

    run("require 'counted'");
    EXPECT_EQ(dump("loads"), "1");
    // A plain second require would return the cached value; loads reaching 2 shows that the cached
    // entry was dropped first.
    engine->reload("counted");
    EXPECT_EQ(dump("loads"), "2");
    EXPECT_EQ(dump("package.loaded.counted"), "2");

    // A name is passed as data, never as code.
    run("package.preload[\"odd'name\"] = function() return 'odd' end");
    // The apostrophe would end a quoted string if the name were pasted into Lua source.
    engine->reload("odd'name");
    EXPECT_EQ(dump("package.loaded[\"odd'name\"]"), "\"odd\"");
}

TEST_F(LuaStackTest, AddSearchPathAppendsAPathEntry)
{
    // Replaces the whole path with a short known one, so the result can be compared in full.
    run("package.path = 'a/?.lua'");
    engine->addSearchPath("/scripts");
    EXPECT_EQ(dump("package.path"), "\"a/?.lua;/scripts/?.lua\"");
}

TEST_F(LuaStackTest, HandleAssertRaisesALuaErrorOnlyInsideACall)
{
    EXPECT_FALSE(stack->handleAssert("outside"));

    // Goes through the engine singleton, as native code under a running script would. Inside a
    // call handleAssert does not come back here: it raises a Lua error that unwinds to the caller.
    lua_pushcfunction(L, [](lua_State*) -> int {
        LuaEngine::getInstance()->handleAssert("bad state");
        return 0;
    });
    lua_setglobal(L, "assert_from_native");
    lua_pushcfunction(L, [](lua_State*) -> int {
        LuaEngine::getInstance()->handleAssert(nullptr);
        return 0;
    });
    lua_setglobal(L, "assert_without_message");
    run("caught = {} function __G__TRACKBACK__(message) caught[#caught + 1] = message end");
    // Leaves a trace if the chunk carries on past the failed assert; reached must stay nil.
    run("function after() reached = true end");

    EXPECT_EQ(engine->executeString("assert_from_native() after()"), 0);
    EXPECT_EQ(engine->executeString("assert_without_message()"), 0);
    // The error names the script line that made the native call.
    EXPECT_EQ(dump("#caught"), "2");
    // The pattern drops the chunk name and the line, leaving the message alone.
    EXPECT_EQ(dump("caught[1]:match(':1: (.*)$')"), "\"ASSERT FAILED ON LUA EXECUTE: bad state\"");
    EXPECT_EQ(dump("caught[2]:match(':1: (.*)$')"), "\"ASSERT FAILED ON LUA EXECUTE: unknown\"");
    EXPECT_EQ(dump("reached"), "nil");
    // Once the calls have ended, even by an error, the stack must again count as outside Lua.
    EXPECT_FALSE(stack->handleAssert("outside again"));
}

TEST_F(LuaStackTest, KeyAndSignAreStoredOnlyWhenBothAreComplete)
{
    struct Case
    {
        const char* key;
        int keyLength;
        const char* sign;
        int signLength;
        bool enabled;
    };
    const Case cases[] = {
        {"Qp8vNw", 6, "OIUHP", 5, true},  {"Qp8vNw", 6, nullptr, 5, false}, {nullptr, 6, "OIUHP", 5, false},
        {"Qp8vNw", 0, "OIUHP", 5, false}, {"Qp8vNw", 6, "OIUHP", 0, false},
    };
    for (const Case& c : cases) {
        // A complete pair is set before each case, so a rejected pair must switch decryption off
        // rather than leave the earlier one in force.
        stack->setXXTEAKeyAndSign("old", 3, "OLD", 3);
        stack->setXXTEAKeyAndSign(c.key, c.keyLength, c.sign, c.signLength);
        EXPECT_EQ(stack->isDecryptionEnabled(), c.enabled) << (c.key ? c.key : "null") << " " << c.keyLength;
    }
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_FALSE(stack->isDecryptionEnabled());
}

TEST_F(LuaStackTest, ExecuteFunctionReturnArrayCollectsResultsLastFirst)
{
    // The test owns the reference from new and gives it up at the end, after the results have been
    // compared with the node.
    auto* node = new test::LuaNode();
    stack->pushObject(node, "kt.Node");
    lua_setglobal(L, "node");
    run("function many(a) return a, 2.5, 'text', node, {}, nil end");
    lua_getglobal(L, "many");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);

    stack->pushBoolean(true);
    __Array* results = __Array::create();
    // The six results are true, 2.5, 'text', the node, a table and nil. Read from the last one
    // back, the node lands at index 0, the text at 1, 2.5 at 2 and true at 3.
    EXPECT_EQ(stack->executeFunctionReturnArray(handler, 1, 6, *results), 1);
    EXPECT_EQ(stackTop(), 0);
    // nil and the table add nothing.
    ASSERT_EQ(results->count(), 4);
    EXPECT_EQ(results->getObjectAtIndex(0), node);
    EXPECT_EQ(dynamic_cast<__String*>(results->getObjectAtIndex(1))->getCString(), std::string("text"));
    EXPECT_DOUBLE_EQ(dynamic_cast<__Double*>(results->getObjectAtIndex(2))->getValue(), 2.5);
    EXPECT_TRUE(dynamic_cast<__Bool*>(results->getObjectAtIndex(3))->getValue());

    // The status tells the cases apart: 0 when no results are asked for or the function raises an
    // error, 1 for an unknown id. None of them adds to the array, which stays at 4.
    EXPECT_EQ(stack->executeFunctionReturnArray(handler, 0, 0, *results), 0);
    EXPECT_EQ(stack->executeFunctionReturnArray(987654, 0, 1, *results), 1);
    run("function broken() error('x') end");
    lua_getglobal(L, "broken");
    const int brokenHandler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_EQ(stack->executeFunctionReturnArray(brokenHandler, 0, 1, *results), 0);
    EXPECT_EQ(results->count(), 4);
    EXPECT_EQ(stackTop(), 0);
    node->release();
}

TEST_F(LuaStackTest, ExecuteFunctionWithReaderHandsOverTheResults)
{
    run("function pair(a, b) return a + b, a * b end");
    lua_getglobal(L, "pair");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);

    double sum = 0;
    double product = 0;
    stack->pushInt(3);
    stack->pushInt(4);
    // The reader finds the results on top of the stack in return order, the last at -1: for 3 and
    // 4 that is the sum 7 at -2 and the product 12 at -1.
    const int status = stack->executeFunction(handler, 2, 2, [&](lua_State* state, int count) {
        EXPECT_EQ(count, 2);
        sum = lua_tonumber(state, -2);
        product = lua_tonumber(state, -1);
        lua_pop(state, 2);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sum, 7);
    EXPECT_EQ(product, 12);
    EXPECT_EQ(stackTop(), 0);

    // A reader that reads nothing still leaves the stack clean.
    stack->pushInt(1);
    stack->pushInt(1);
    EXPECT_EQ(stack->executeFunction(handler, 2, 2, nullptr), 1);
    EXPECT_EQ(stackTop(), 0);
    // As with the array variant, an unknown id gives 1, while a function that raises an error
    // gives 0.
    EXPECT_EQ(stack->executeFunction(987654, 0, 1, nullptr), 1);

    run("function broken() error('x') end");
    lua_getglobal(L, "broken");
    const int brokenHandler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    // Shows that the reader is skipped when the call fails, as there are no results to read.
    bool called = false;
    EXPECT_EQ(stack->executeFunction(brokenHandler, 0, 1, [&](lua_State*, int) { called = true; }), 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaStackTest, ParseConfigCallsTheScriptParserWithTypeAndText)
{
    // With no __onParseConfig defined, the answer is false.
    EXPECT_FALSE(engine->parseConfig(ScriptEngineProtocol::ConfigType::STUDIO, "{}"));
    run("function __onParseConfig(kind, text) seen = {kind, text} return kind == 1 end");
    // A marker that must survive: unlike a call by id, parseConfig may not empty the stack.
    stack->pushInt(42);
    EXPECT_TRUE(engine->parseConfig(ScriptEngineProtocol::ConfigType::STUDIO, "{\"triggers\":[]}"));
    // The script sees the config type as the number 1 and the text unchanged, quotes included.
    EXPECT_EQ(dump("seen"), R"({[1]=1,[2]="{\"triggers\":[]}"})");
    EXPECT_EQ(stackTop(), 1) << "what was on the stack stays";
    EXPECT_FALSE(engine->parseConfig(ScriptEngineProtocol::ConfigType::NONE, ""));
}

TEST_F(LuaStackTest, LuaValuesPushAsNestedTables)
{
    auto* node = new test::LuaNode();
    LuaValueDict inner;
    // A null C string must arrive as an empty Lua string, not as nil, or the key would vanish from
    // the table.
    inner["b"] = LuaValue::stringValue(nullptr);
    inner["a"] = LuaValue::floatValue(0.5f);
    LuaValueArray array;
    array.push_back(LuaValue::intValue(1));
    array.push_back(LuaValue::booleanValue(true));
    array.push_back(LuaValue::dictValue(inner));
    array.push_back(LuaValue::ktobjectValue(node, "kt.Node"));
    stack->pushLuaValue(LuaValue::arrayValue(array));
    lua_setglobal(L, "pushed");
    // Array elements are numbered from 1, and the nested dict becomes a table inside the outer
    // one. The object is recognised by its type name and objectId.
    EXPECT_EQ(dump("pushed"), "{[1]=1,[2]=true,[3]={a=0.5,b=\"\"},[4]=kt.Node#" + std::to_string(node->objectId) + "}");
    node->release();
}

} // namespace
