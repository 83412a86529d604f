// Rich-text markup as a script's parser reads it: repeated attribute names reduced to their last
// occurrence, then the SAX parser's events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lua/RichTextInfo.h"
#include "platform/SAXParser.h"

namespace {

class Sink : public kite::SAXDelegator
{
public:
    void startElement(void*, const char*, const char**) override {}
    void endElement(void*, const char*) override {}
    void textHandler(void*, const char*, int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);
    const std::string kept = RichTextInfo::keepLastAttributes(markup);
    // Only whole attributes are ever taken out, and only from tags that repeat a name.
    if (kept.size() > markup.size())
        std::abort();
    Sink sink;
    kite::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&sink);
    parser.parse(kept.data(), kept.size());
    return 0;
}
