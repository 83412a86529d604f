/*
 * Parses XML into a complete tinyxml2 tree, then walks it, so events start only after parsing has
 * ended. The file overload loads the bytes and passes them to the memory overload, where Accept()
 * drives XmlSaxHander. Its callbacks go through the parser's own event methods to the delegator;
 * with none set, the walk still runs and the events are dropped.
 */
#include "platform/SAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "base/Data.h"
#include "platform/FileUtils.h"

namespace kite {

// Walks a parsed document for one parse and turns its nodes into the parser's events.
class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}
    ~XmlSaxHander() override {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override
    {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
            attributes.push_back(attribute->Name());
            attributes.push_back(attribute->Value());
        }
        // An element with x="1" and y="2" gives five entries: x, 1, y, 2, null. One without
        // attributes gives just the null, so the array is never empty.
        attributes.push_back(nullptr);
        _parser->startElement(_parser, element.Value(), attributes.data());
        // True lets the walk go on into the element's children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        _parser->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        _parser->textHandler(_parser, value, static_cast<int>(std::strlen(value)));
        return true;
    }

    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
};

SAXParser::SAXParser() : _delegator(nullptr) {}

SAXParser::~SAXParser() = default;

bool SAXParser::init(const char*)
{
    return true;
}

void SAXParser::setDelegator(SAXDelegator* delegator)
{
    _delegator = delegator;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    // Entities are decoded and whitespace within text is kept. This local document owns the
    // strings passed to the delegator, so they die when the function returns.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(xmlData, dataLength);
    XmlSaxHander handler(this);
    // The handler leaves the document-level callbacks at tinyxml2's defaults, which return true.
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    Data data = files->getDataFromFile(filename);
    if (data.isNull())
        return false;
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

void SAXParser::startElement(void* ctx, const char* name, const char** atts)
{
    if (_delegator)
        _delegator->startElement(ctx, name, atts);
}

void SAXParser::endElement(void* ctx, const char* name)
{
    if (_delegator)
        _delegator->endElement(ctx, name);
}

void SAXParser::textHandler(void* ctx, const char* s, int len)
{
    if (_delegator)
        _delegator->textHandler(ctx, s, len);
}

} // namespace kite
