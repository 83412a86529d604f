/*
 * Checks that the parser turns XML, from memory or from a file, into the expected sequence of
 * delegator callbacks. A recorder set as the delegator flattens each callback into a line of text,
 * so a test can compare a whole document's events with a list of strings. The file test also
 * changes process-wide file lookup state, which it resets at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/SAXParser.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// Writes every event as one line: "start name [k=v ...]", "text 'content' length", "end name".
class Recorder : public SAXDelegator
{
public:
    void startElement(void* ctx, const char* name, const char** atts) override
    {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name + " [";
        // The array is flat, name then value, and ends at a null name: {"x", "1", "y", "2", null}
        // gives "x=1 y=2". An element without attributes must still pass a non-null array, since
        // atts[0] is read unconditionally.
        for (int i = 0; atts[i]; i += 2)
            line += std::string(i ? " " : "") + atts[i] + "=" + atts[i + 1];
        events.push_back(line + "]");
    }
    void endElement(void* ctx, const char* name) override
    {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override
    {
        contexts.push_back(ctx);
        // The length bounds the copy, so the text need not be null-terminated. It counts bytes:
        // the single character \xe4\xb8\x96 is recorded as 3.
        events.push_back("text '" + std::string(s, static_cast<size_t>(len)) + "' " + std::to_string(len));
    }

    std::vector<std::string> events;
    std::vector<void*> contexts;
};

TEST(SAXParserTest, EventsInDocumentOrder)
{
    struct Case
    {
        std::string xml;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"<a x=\"1\" y=\"2\">hi</a>", {"start a [x=1 y=2]", "text 'hi' 2", "end a"}},
        {"<b/>", {"start b []", "end b"}},
        {"<?xml version=\"1.0\"?><!-- note --><r><!-- inner --></r>", {"start r []", "end r"}},
        {"<t>a &amp; b</t>", {"start t []", "text 'a & b' 5", "end t"}},
        {"<t>\xe4\xb8\x96</t>", {"start t []", "text '\xe4\xb8\x96' 3", "end t"}},
        {"<r>a <b k=\"v\"/> c<d>1</d></r>",
         {"start r []", "text 'a ' 2", "start b [k=v]", "end b", "text ' c' 2", "start d []", "text '1' 1", "end d",
          "end r"}},
        {"<!DOCTYPE r><r><![CDATA[x<y]]></r>", {"start r []", "text 'x<y' 3", "end r"}},
        // A malformed document leaves nothing to walk.
        {"<a><b></a>", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Recorders accumulate, so each case needs its own.
        Recorder recorder;
        SAXParser parser;
        EXPECT_TRUE(parser.init("UTF-8"));
        parser.setDelegator(&recorder);
        // True is expected even for the malformed and empty cases; only their empty event lists
        // set them apart.
        EXPECT_TRUE(parser.parse(c.xml.data(), c.xml.size()));
        EXPECT_EQ(recorder.events, c.events);
        // The context handed to each callback must be the parser itself.
        for (void* ctx : recorder.contexts)
            EXPECT_EQ(ctx, &parser);
    }
}

TEST(SAXParserTest, ParsesOnlyTheGivenLength)
{
    const std::string xml = "<a>1</a><garbage";
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    // The first 8 bytes are exactly "<a>1</a>"; reading on into "<garbage" would make the document
    // malformed.
    parser.parse(xml.data(), 8);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start a []", "text '1' 1", "end a"}));
}

TEST(SAXParserTest, FilesThroughTheSearchPaths)
{
    test::TempFolder temp;
    temp.write("maps/level.tmx", "<map w=\"3\"><layer/></map>");
    // Dropping the instance before changing the bundle path keeps state from earlier lookups out
    // of this test.
    FileUtils::destroyInstance();
    FileUtilsLinux::setBundlePath(temp.path());

    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    // The explicit std::string picks the overload that takes a file path rather than a buffer and
    // size.
    EXPECT_TRUE(parser.parse(std::string("maps/level.tmx")));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start map [w=3]", "start layer []", "end layer", "end map"}));

    // Without this, events from the first file would hide whether the failed parse sent any.
    recorder.events.clear();
    EXPECT_FALSE(parser.parse(std::string("maps/missing.tmx")));
    EXPECT_TRUE(recorder.events.empty());

    // Without a delegator the events go nowhere.
    SAXParser silent;
    EXPECT_TRUE(silent.parse(std::string("maps/level.tmx")));

    // EXPECT failures don't end the test, so this cleanup still runs after one.
    FileUtils::destroyInstance();
    FileUtilsLinux::setBundlePath("");
}

} // namespace
