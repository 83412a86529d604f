#include "lua/RichTextInfo.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/LuaValue.h"

namespace {

kite::LuaStack* luaStack()
{
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

bool isNameStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || std::isdigit(c) || c == '-' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One attribute of a start tag: its name, and its whole text with the blanks before it.
struct AttributeSpan
{
    std::string_view name; // into the markup
    size_t begin;
    size_t end;
};

// Reads the attributes of the start tag whose name ends at `from`; the position of its closing '>'
// or "/>", or npos when the tag does not read to its end.
size_t readAttributes(const std::string& markup, size_t from, std::vector<AttributeSpan>* attributes)
{
    const size_t n = markup.size();
    size_t p = from;
    for (;;) {
        const size_t blanks = p;
        while (p < n && isSpace(markup[p]))
            ++p;
        if (p >= n)
            return std::string::npos;
        if (markup[p] == '>' || markup[p] == '/')
            return p;
        if (p == blanks || !isNameStart(static_cast<unsigned char>(markup[p])))
            return std::string::npos;
        const size_t nameBegin = p;
        while (p < n && isNameChar(static_cast<unsigned char>(markup[p])))
            ++p;
        const size_t nameEnd = p;
        while (p < n && isSpace(markup[p]))
            ++p;
        if (p >= n || markup[p] != '=')
            return std::string::npos;
        ++p;
        while (p < n && isSpace(markup[p]))
            ++p;
        if (p >= n || (markup[p] != '"' && markup[p] != '\''))
            return std::string::npos;
        const size_t close = markup.find(markup[p], p + 1);
        if (close == std::string::npos)
            return std::string::npos;
        p = close + 1;
        attributes->push_back({std::string_view(markup).substr(nameBegin, nameEnd - nameBegin), blanks, p});
    }
}

// Where the construct at `at` that holds no tags (comment, CDATA section, declaration, processing
// instruction) ends, past its closing text; npos when `at` starts none.
size_t skipNonElement(const std::string& markup, size_t at)
{
    struct Construct
    {
        const char* open;
        const char* close;
    };
    static const Construct constructs[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<!", ">"}, {"<?", "?>"}};
    for (const Construct& c : constructs) {
        if (markup.compare(at, std::strlen(c.open), c.open) != 0)
            continue;
        const size_t close = markup.find(c.close, at + std::strlen(c.open));
        return close == std::string::npos ? markup.size() : close + std::strlen(c.close);
    }
    return std::string::npos;
}

} // namespace

std::string RichTextInfo::keepLastAttributes(const std::string& markup)
{
    std::string out;
    out.reserve(markup.size());
    const size_t n = markup.size();
    size_t i = 0;
    // Reused from tag to tag: most tags have no attribute to drop and cost no allocation.
    std::vector<AttributeSpan> attributes;
    std::unordered_set<std::string_view> seen;
    std::vector<bool> kept;
    while (i < n) {
        const size_t open = markup.find('<', i);
        if (open == std::string::npos) {
            out.append(markup, i, std::string::npos);
            break;
        }
        out.append(markup, i, open - i);
        const size_t skipped = skipNonElement(markup, open);
        if (skipped != std::string::npos) {
            out.append(markup, open, skipped - open);
            i = skipped;
            continue;
        }
        size_t nameEnd = open + 1;
        while (nameEnd < n && isNameChar(static_cast<unsigned char>(markup[nameEnd])))
            ++nameEnd;
        attributes.clear();
        const size_t tagEnd = nameEnd > open + 1 && isNameStart(static_cast<unsigned char>(markup[open + 1]))
                                  ? readAttributes(markup, nameEnd, &attributes)
                                  : std::string::npos;
        if (tagEnd == std::string::npos) {
            // Not a start tag read to its end: the parser judges it as written.
            out += '<';
            i = open + 1;
            continue;
        }
        if (attributes.size() < 2) {
            out.append(markup, open, (attributes.empty() ? nameEnd : attributes.back().end) - open);
            i = tagEnd;
            continue;
        }
        // Marked from the back, so each name keeps its last occurrence in place.
        seen.clear();
        kept.assign(attributes.size(), false);
        for (size_t a = attributes.size(); a-- > 0;)
            kept[a] = seen.insert(attributes[a].name).second;
        out.append(markup, open, nameEnd - open);
        for (size_t a = 0; a < attributes.size(); ++a) {
            if (kept[a])
                out.append(markup, attributes[a].begin, attributes[a].end - attributes[a].begin);
        }
        i = tagEnd;
    }
    return out;
}

RichTextInfo* RichTextInfo::create(int startHandler, int textHandler, int endHandler)
{
    RichTextInfo* info = new (std::nothrow) RichTextInfo();
    if (!info)
        return nullptr;
    info->retain();
    info->_startHandler = startHandler;
    info->_textHandler = textHandler;
    info->_endHandler = endHandler;
    return info;
}

RichTextInfo::~RichTextInfo()
{
    clear();
}

void RichTextInfo::clear()
{
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    for (int* handler : {&_startHandler, &_textHandler, &_endHandler}) {
        if (*handler != 0 && engine)
            engine->removeScriptHandler(*handler);
        *handler = 0;
    }
}

bool RichTextInfo::parseString(const std::string& markup)
{
    if (markup.empty())
        return false;
    _parser.init("UTF-8");
    _parser.setDelegator(this);
    // The parser drops a whole document over a repeated attribute name; rich text keeps the
    // element and lets the later value win.
    const std::string readable = keepLastAttributes(markup);
    return _parser.parse(readable.data(), readable.size());
}

void RichTextInfo::startElement(void*, const char* name, const char** atts)
{
    kite::LuaStack* stack = luaStack();
    if (_startHandler == 0 || !stack)
        return;
    kite::LuaValueDict attributes;
    for (const char** pair = atts; pair && pair[0]; pair += 2)
        attributes[pair[0]] = kite::LuaValue::stringValue(pair[1] ? pair[1] : "");
    stack->pushString(name);
    stack->pushLuaValueDict(attributes);
    stack->executeFunctionByHandler(_startHandler, 2);
}

void RichTextInfo::textHandler(void*, const char* s, int len)
{
    kite::LuaStack* stack = luaStack();
    if (_textHandler == 0 || !stack)
        return;
    stack->pushString(s, len);
    stack->executeFunctionByHandler(_textHandler, 1);
}

void RichTextInfo::endElement(void*, const char* name)
{
    kite::LuaStack* stack = luaStack();
    if (_endHandler == 0 || !stack)
        return;
    stack->pushString(name);
    stack->executeFunctionByHandler(_endHandler, 1);
}
