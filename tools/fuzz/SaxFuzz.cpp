// The SAX parser: every event is delivered and its strings touched in full.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/SAXParser.h"

namespace {

class Sink : public kite::SAXDelegator
{
public:
    void startElement(void*, const char* name, const char** atts) override
    {
        sum += std::strlen(name);
        // The list may be null; otherwise a null pointer ends it. Names and values are measured
        // alike, so an unterminated string shows up as a bad read.
        for (const char** a = atts; a && *a; ++a)
            sum += std::strlen(*a);
    }
    void endElement(void*, const char* name) override { sum += std::strlen(name); }
    void textHandler(void*, const char* s, int len) override
    {
        // Exactly len bytes are read, with no reliance on a terminator; a zero or negative len
        // reads nothing.
        for (int i = 0; i < len; ++i)
            sum += static_cast<unsigned char>(s[i]);
    }
    size_t sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the parser, so it outlives the parser that points to it.
    Sink sink;
    kite::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&sink);
    parser.parse(reinterpret_cast<const char*>(data), size);
    return 0;
}
