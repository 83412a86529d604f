#pragma once

#include <cstddef>
#include <string>

namespace kite {

// Receives the events of SAXParser. The attribute list is name, value, name, value, ...,
// ended by a null entry; it and every string belong to the parsed document and live only
// during the call. The context is the parser.
class SAXDelegator
{
public:
    virtual ~SAXDelegator() {}
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

// Parses a whole XML document, then reports its elements and texts in document order.
class SAXParser
{
public:
    SAXParser();
    ~SAXParser();

    // The encoding is not used; documents are read as tinyxml2 reads them.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator);

    // Delivers the events of whatever the document holds, malformed or not; true.
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the file through FileUtils; false, with no events, when it cannot be read.
    bool parse(const std::string& filename);

    // Event sinks for the tree walk.
    void startElement(void* ctx, const char* name, const char** atts);
    void endElement(void* ctx, const char* name);
    void textHandler(void* ctx, const char* s, int len);

private:
    SAXDelegator* _delegator;
};

} // namespace kite
