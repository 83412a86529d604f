#pragma once

#include <string>

#include "base/Ref.h"
#include "platform/SAXParser.h"

// Reads markup as a stream of element-start, text and element-end events, each handed to the
// Lua function a script gave for it (handler ids; 0 = none). Main thread only.
class RichTextInfo : public kite::Ref, public kite::SAXDelegator
{
public:
    // Holds two references and is not autoreleased: scripts keep their parsers. One made from a
    // script is Lua's, destroyed when Lua collects it.
    static RichTextInfo* create(int startHandler, int textHandler, int endHandler);

    ~RichTextInfo() override;

    // Parses the whole markup and raises its events; false for empty markup. Malformed markup
    // raises the events of what was read before the fault.
    bool parseString(const std::string& markup);
    // Gives the handler ids back to the script engine.
    void clear();

    // The markup with every start tag's repeated attribute names reduced to their last occurrence;
    // anything that does not read as a whole start tag is copied as it is.
    static std::string keepLastAttributes(const std::string& markup);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, int len) override;

private:
    RichTextInfo() = default;

    kite::SAXParser _parser;
    int _startHandler = 0;
    int _textHandler = 0;
    int _endHandler = 0;
};
