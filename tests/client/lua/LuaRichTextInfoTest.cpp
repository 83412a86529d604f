/*
 * Checks that RichTextInfo parses markup and reports it to Lua functions as start, text and end
 * events. The fixture defines three functions that append to the Lua table events, and joins the
 * entries into one text for comparison. Each parser takes ids for its functions when it is created
 * and gives them back when its last reference goes. Malformed markup, repeated attributes, a
 * missing text handler and failing handlers are covered as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "lua/core/LuaStack.h"
#include "lua/LuaTestSupport.h"
#include "lua/RichTextInfo.h"
#include "lua/core/ToluaFix.h"

namespace {

// The expected events include the surrounding quotes, because dump writes a Lua string in quoted
// form.
struct MarkupCase
{
    const char* markup;
    const char* events;
};

// Three recording Lua functions; events reads back what they saw.
class LuaRichTextInfo : public kite::test::LuaTest
{
protected:
    // Attributes arrive as a Lua table, whose traversal order is not defined. Sorting the joined
    // key=value texts makes the result stable, so color comes before size whatever the markup's
    // order.
    void SetUp() override
    {
        LuaTest::SetUp();
        run(R"(
            events = {}
            function onStart(name, attributes)
              local keys = {}
              for k, v in pairs(attributes) do keys[#keys + 1] = k .. '=' .. v end
              table.sort(keys)
              events[#events + 1] = '<' .. name .. (#keys > 0 and ' ' .. table.concat(keys, ' ') or '') .. '>'
            end
            function onText(text) events[#events + 1] = '[' .. text .. ']' end
            function onEnd(name) events[#events + 1] = '</' .. name .. '>' end
        )");
    }
    // The id refers to the function by its stack position, so the global is pushed first and
    // popped once the id has been taken.
    int refGlobal(const char* name)
    {
        lua_getglobal(L, name);
        const int id = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_pop(L, 1);
        return id;
    }
    // An id of 0 stands for no text handler.
    RichTextInfo* make(bool withText = true)
    {
        return RichTextInfo::create(refGlobal("onStart"), withText ? refGlobal("onText") : 0, refGlobal("onEnd"));
    }
    std::string events() { return dump("table.concat(events)"); }
    // A parser from create() starts with two references, as a test below asserts, so one release
    // would leave it alive with its three handler ids.
    void destroy(RichTextInfo* info)
    {
        info->release();
        info->release();
    }
    // Each markup parsed by a parser of its own: true, and the events it raised.
    template <size_t N> void expectEvents(const MarkupCase (&cases)[N])
    {
        // The events table is emptied before each case, so a result cannot contain leftovers from
        // the markup before it.
        for (const MarkupCase& c : cases) {
            run("events = {}");
            RichTextInfo* info = make();
            EXPECT_TRUE(info->parseString(c.markup)) << c.markup;
            EXPECT_EQ(events(), c.events) << c.markup;
            destroy(info);
        }
    }
};

TEST_F(LuaRichTextInfo, MarkupBecomesEventsInDocumentOrder)
{
    const MarkupCase cases[] = {
        {"<font color='red' size='12'>hi <b>there</b></font>",
         "\"<font color=red size=12>[hi ]<b>[there]</b></font>\""},
        {"<br/>", "\"<br></br>\""},
        {"<a href='x&amp;y'>&lt;ok&gt;</a>", "\"<a href=x&y>[<ok>]</a>\""},
        {"<c v='1'/><c v='2'/>", "\"<c v=1></c><c v=2></c>\""},
        {"<p> two  spaces </p>", "\"<p>[ two  spaces ]</p>\""},
    };
    expectEvents(cases);
}

TEST_F(LuaRichTextInfo, RepeatedAttributeNameKeepsTheElementWithTheLaterValue)
{
    // In the second case color is given twice: the later blue replaces red, and size, standing
    // between the two, is kept.
    const MarkupCase cases[] = {
        {"<u k='1' k='2'>z</u>", "\"<u k=2>[z]</u>\""},
        {"<font color='red' size='12' color=\"blue\">a</font>", "\"<font color=blue size=12>[a]</font>\""},
        {"<c v='1' v='2' v='3'/>", "\"<c v=3></c>\""},
        {"<br a = 'x'\n a='y' />", "\"<br a=y></br>\""},
        {"<p>one <b x='1' y='2' x='3'>two</b> three</p>", "\"<p>[one ]<b x=3 y=2>[two]</b>[ three]</p>\""},
        // Quotes and brackets inside values, and a tag-like comment, are not attributes.
        {"<q t='a>b' t=\"c'd\">x</q>", "\"<q t=c'd>[x]</q>\""},
        {"<!-- <a k='1' k='2'> --><a k='1' k='2'/>", "\"<a k=2></a>\""},
    };
    expectEvents(cases);
}

TEST_F(LuaRichTextInfo, HostileMarkupStopsWhereParsingStops)
{
    // One parser handles all these inputs in turn, so a bad document must not spoil it for the
    // next.
    RichTextInfo* info = make();
    EXPECT_FALSE(info->parseString(""));
    EXPECT_EQ(events(), "\"\"");
    // Unclosed tags, stray bytes and invalid UTF-8 neither crash nor report failure.
    for (const char* markup : {"<a><b>text", "</a>", "<a x='1' x='2'>", "\xff\xfe<\x80>", "<a>\xc3</a>", "<<>>&bogus;"})
        EXPECT_TRUE(info->parseString(markup)) << markup;
    destroy(info);
}

TEST_F(LuaRichTextInfo, ZeroHandlerSkipsItsEventsAndErrorsDoNotStopParsing)
{
    RichTextInfo* info = make(false);
    EXPECT_TRUE(info->parseString("<a>text</a>"));
    EXPECT_EQ(events(), "\"<a></a>\"");
    destroy(info);

    // This onStart records the name and then raises an error. Both starts, both ends and their
    // nesting still arrive, giving "a", "b", "</b>", "</a>" in that order.
    run("events = {} function onStart(name) events[#events + 1] = name; error('boom') end");
    info = make();
    EXPECT_TRUE(info->parseString("<a><b/></a>"));
    EXPECT_EQ(events(), "\"ab</b></a>\"");
    destroy(info);
}

TEST_F(LuaRichTextInfo, HandlersAreGivenBackWhenTheParserGoes)
{
    const int before = registryEntryCount("toluafix_refid_function_mapping");
    RichTextInfo* info = make();
    EXPECT_EQ(info->getReferenceCount(), 2u);
    // One id each for start, text and end. Parsing takes no further ids that outlast it, as the
    // count after destroy is back at the starting value.
    EXPECT_EQ(registryEntryCount("toluafix_refid_function_mapping"), before + 3);
    info->parseString("<a>x</a>");
    destroy(info);
    EXPECT_EQ(registryEntryCount("toluafix_refid_function_mapping"), before);
    EXPECT_EQ(stackTop(), 0);
}

} // namespace
