/*
 * Builds the two named glyph collections as UTF-8 text during static initialisation and lets a
 * font choose one of them or keep its own copy of a custom string. The setter stores the choice,
 * and the getter looks at the custom copy first, then at the choice.
 */
#include "2d/Font.h"

#include <cstring>
#include <new>

namespace kite {

namespace {

// Handles codes up to 0x7FF, which fit in two bytes: 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, unsigned int code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string codeRange(unsigned int first, unsigned int last)
{
    std::string text;
    for (unsigned int code = first; code <= last; ++code)
        appendUtf8(text, code);
    return text;
}

const std::string s_nehe = codeRange(0x21, 0x7E) + " ";
// The second range starts at 0xA1 to leave out the control codes and the no-break space.
const std::string s_ascii = "\"!" + codeRange(0x23, 0x7E) + codeRange(0xA1, 0xFE) + " ";

} // namespace

// The strings must be defined above these pointers, since statics in one file are initialised in
// order.
const char* Font::_glyphNEHE = s_nehe.c_str();
const char* Font::_glyphASCII = s_ascii.c_str();

Font::~Font()
{
    delete[] _customGlyphs;
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    delete[] _customGlyphs;
    _customGlyphs = nullptr;
    // Custom text counts only for the other collection kinds. Without text, or if the allocation
    // fails, the getter returns null for them.
    if (glyphs != GlyphCollection::NEHE && glyphs != GlyphCollection::ASCII && customGlyphs) {
        const size_t length = std::strlen(customGlyphs);
        _customGlyphs = new (std::nothrow) char[length + 2];
        if (_customGlyphs) {
            std::memcpy(_customGlyphs, customGlyphs, length);
            _customGlyphs[length] = 0;
            _customGlyphs[length + 1] = 0;
        }
    }
    _usedGlyphs = glyphs;
}

const char* Font::getCurrentGlyphCollection() const
{
    if (_customGlyphs)
        return _customGlyphs;
    switch (_usedGlyphs) {
    case GlyphCollection::ASCII:
        return _glyphASCII;
    case GlyphCollection::NEHE:
        return _glyphNEHE;
    default:
        return nullptr;
    }
}

} // namespace kite
