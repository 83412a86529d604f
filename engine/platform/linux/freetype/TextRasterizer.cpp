/*
 * Turns UTF-8 text into wrapped lines, measurements or a premultiplied RGBA bitmap, using FreeType
 * for glyphs and fontconfig to find installed fonts. A request resolves its font name to a primary
 * face, lays the text out into positioned glyphs and lines, and then either reports them or
 * composites each glyph into a zeroed buffer. Opened faces, family lookups and per-character
 * fallbacks are cached in one shared Impl and live until the instance is destroyed. A face carries
 * its current pixel size as state, so the size has to be set before its metrics, advances or
 * outlines are read, and one mutex is held from resolving the font to the last use of its faces.
 */
#include "platform/linux/freetype/TextRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "base/Log.h"
#include "platform/Device.h"
#include "platform/FontDefinition.h"
#include "platform/FileUtils.h"
#include "platform/FreeTypeFailure.h"

namespace kite {

namespace {

// Made by the first getInstance and deleted by destroyInstance; a later getInstance starts again
// with empty caches.
TextRasterizer* s_instance = nullptr;

// Stands for bytes that do not decode, so broken input still takes up a visible place in the text.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos]; malformed bytes give U+FFFD one byte at a time.
char32_t decodeUtf8(const unsigned char* text, size_t length, size_t& pos)
{
    // The caller guarantees pos < length. Every path moves pos forward by at least one byte, which
    // is what ends the loop in layout.
    unsigned char lead = text[pos];
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte gives the number of continuation bytes, its own payload bits and the smallest
    // code point that needs this length.
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a lead of 0xF8 and above, cannot start a
        // sequence.
        ++pos;
        return kReplacement;
    }
    // pos + extra is the index of the last byte needed. For E4 B8 at the end of a two-byte text it
    // is 2, not below the length, so the cut sequence is refused before anything past the end is
    // read.
    if (pos + extra >= length) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = text[pos + i];
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, values past the Unicode range and UTF-16 surrogates. C0 80 decodes
    // to 0, below the minimum of 0x80 for two bytes, so it does not pass as a NUL.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

// Characters counted here may hang past the right edge, are trimmed from the end of a line and are
// skipped when drawing.
bool isSpace(char32_t c)
{
    return c == ' ' || c == 0x3000 || c == 0xA0;
}

// Scripts written without spaces, where a line may break between any two characters.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not start a line.
bool isClosing(char32_t c)
{
    static const char32_t kClosing[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0xFF09, 0xFF3D,
                                        0xFF5D, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x30FC, 0x2026,
                                        ')',    ']',    '}',    ',',    '.',    '!',    '?',    ':',    ';'};
    return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

// Punctuation that must not end a line.
bool isOpening(char32_t c)
{
    static const char32_t kOpening[] = {0xFF08, 0xFF3B, 0xFF5B, 0x3008, 0x300A, 0x300C, 0x300E,
                                        0x3010, 0x3014, 0x3016, '(',    '[',    '{'};
    return std::find(std::begin(kOpening), std::end(kOpening), c) != std::end(kOpening);
}

// Divides by 255 to the nearest whole number, for v of 0 or more: 127 gives 0, 128 gives 1, and
// 255 * 255 gives exactly 255.
int div255(int v)
{
    return (v + 127) / 255;
}

// One opened font face, owned by Impl::faces; everything else refers to it by raw pointer.
struct FaceEntry
{
    FT_Face face = nullptr;
    // A face opened from memory reads these bytes for as long as it lives.
    Data bytes;
    std::string file;
    // The size last set on the face by useSize; 0 means none is known to be set.
    int pixelSize = 0;

    // The destructor body runs before the members are destroyed, so the face is closed while bytes
    // still exists.
    ~FaceEntry()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// One character of the text after font fallback, with the face it is really drawn from. The index
// means something only in that face.
struct Glyph
{
    FaceEntry* face = nullptr;
    FT_UInt index = 0;
    char32_t cp = 0;
    // Byte range in the caller's text, from which layoutText cuts each line out unchanged.
    size_t byteBegin = 0;
    size_t byteEnd = 0;
    double advance = 0.0;
    // Kerning against the previous glyph of the same paragraph.
    double kern = 0.0;
    // Pen position from the start of its line.
    double x = 0.0;
};

// A range of Layout::glyphs that forms one line. Trailing spaces lie between its end and the begin
// of the next line, so the ranges need not touch.
struct LaidLine
{
    size_t begin = 0;
    // One past the last glyph that is not a trailing space.
    size_t end = 0;
    double width = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
};

// Result of Impl::layout: width is that of the widest line, height the sum of all line heights,
// both in unrounded pixels.
struct Layout
{
    std::vector<Glyph> glyphs;
    std::vector<LaidLine> lines;
    double width = 0.0;
    double height = 0.0;
};

} // namespace

// The FreeType and fontconfig handles with the font caches. Its methods do not lock; the public
// methods that use it do.
struct TextRasterizer::Impl
{
    // Not recursive: code running under it must not call a public method that locks it again.
    // computeBox takes no lock, so rasterize may call it while holding this one.
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    FcConfig* config = nullptr;
    // Set even when loading fails, so a broken fontconfig setup is not loaded again for every
    // string.
    bool configTried = false;
    // Keyed by file and face index; a null entry remembers a file that would not load.
    std::map<std::string, std::unique_ptr<FaceEntry>> faces;
    // These maps point into faces and own nothing. Entries of faces are removed only in the
    // destructor, which keeps the pointers valid; a null value remembers a search that found no
    // font.
    std::unordered_map<std::string, FaceEntry*> byFamily;
    std::unordered_map<char32_t, FaceEntry*> fallbacks;
    std::unordered_set<std::string> missingReported;
    FaceEntry* defaultFace = nullptr;
    bool defaultTried = false;

    ~Impl()
    {
        // Faces must go before the library: FT_Done_FreeType closes the faces still open, and
        // FaceEntry would then close them a second time. Left to the member destructors, the map
        // would be cleared too late.
        faces.clear();
        if (stroker)
            FT_Stroker_Done(stroker);
        if (library)
            FT_Done_FreeType(library);
        if (config)
            FcConfigDestroy(config);
    }

    // Starts FreeType on first use and returns at once later. A failed start is tried again on the
    // next call. Without a stroker the text is still filled, and only its outlines are left out.
    bool start()
    {
        if (!library && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return false;
        }
        if (!stroker && FT_Stroker_New(library, &stroker) != 0)
            stroker = nullptr;
        return true;
    }

    FcConfig* fontconfig()
    {
        if (!configTried) {
            configTried = true;
            config = FcInitLoadConfigAndFonts();
        }
        return config;
    }

    // Opens a face once per file and index, under a key such as "a.ttc#1". The key does not tell
    // which way the file was read, so the first way to open it serves both. Returns null for a
    // file that failed now or earlier.
    FaceEntry* openFace(const std::string& file, int index, bool throughFileUtils)
    {
        std::string key = file + '#' + std::to_string(index);
        auto found = faces.find(key);
        if (found != faces.end())
            return found->second.get();

        auto entry = std::make_unique<FaceEntry>();
        entry->file = file;
        // Starts as a failure, so a file that yields no bytes is handled like one FreeType
        // rejects.
        FT_Error error = 1;
        if (throughFileUtils) {
            FileUtils* files = FileUtils::getInstance();
            if (files)
                entry->bytes = files->getDataFromFile(file);
            if (!entry->bytes.isNull())
                error = FT_New_Memory_Face(library, entry->bytes.getBytes(),
                                           static_cast<FT_Long>(entry->bytes.getSize()), index, &entry->face);
        } else {
            // FreeType reads the file itself here, so entry->bytes stays empty.
            error = FT_New_Face(library, file.c_str(), index, &entry->face);
        }
        if (error != 0) {
            entry->face = nullptr;
            // Said once: the failure is remembered below.
            if (throughFileUtils)
                kite::log("System font: %s: %s; the text is drawn with another font", file.c_str(),
                          freeTypeCannotRead(static_cast<int>(error)).c_str());
        }
        // Only outline fonts scale to any size.
        if (entry->face && !FT_IS_SCALABLE(entry->face)) {
            // The face is closed here and the pointer cleared, or the entry's destructor would
            // close it again.
            FT_Done_Face(entry->face);
            entry->face = nullptr;
        }
        // A failed entry becomes null but is still stored below, which is how the failure is
        // remembered. A good one gets the Unicode charmap, because glyphs are looked up by code
        // point.
        if (!entry->face)
            entry.reset();
        else
            FT_Select_Charmap(entry->face, FT_ENCODING_UNICODE);
        // The raw pointer has to be taken before the move, which empties entry.
        FaceEntry* result = entry.get();
        faces.emplace(key, std::move(entry));
        return result;
    }

    // The file name read here belongs to the pattern, so the caller may destroy the match only
    // after this returns. Without an index in the pattern the first face of the file is used.
    FaceEntry* openMatch(FcPattern* match)
    {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file)
            return nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        return openFace(reinterpret_cast<const char*>(file), index, false);
    }

    // A pattern may hold several values for one property, for instance family names in different
    // languages, so each is compared, ignoring ASCII case.
    static bool nameMatches(FcPattern* match, const char* object, const std::string& name)
    {
        FcChar8* value = nullptr;
        for (int n = 0; FcPatternGetString(match, object, n, &value) == FcResultMatch; ++n) {
            if (value && strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0)
                return true;
        }
        return false;
    }

    // An installed font whose family, full or PostScript name is the name; null otherwise, since
    // fontconfig always answers with its closest font.
    FaceEntry* familyFace(const std::string& family)
    {
        // A cached null also counts as an answer, so an unknown family costs one fontconfig search
        // only.
        auto cached = byFamily.find(family);
        if (cached != byFamily.end())
            return cached->second;

        FaceEntry* entry = nullptr;
        FcConfig* fc = fontconfig();
        FcPattern* pattern = fc ? FcPatternCreate() : nullptr;
        if (pattern) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcConfigSubstitute(fc, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(fc, pattern, &result);
            if (match) {
                // Without this check an unknown name would return an unrelated font, and resolve
                // would never get to its own default.
                if (nameMatches(match, FC_FAMILY, family) || nameMatches(match, FC_FULLNAME, family) ||
                    nameMatches(match, FC_POSTSCRIPT_NAME, family))
                    entry = openMatch(match);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        // A PostScript or full name ("DejaVuSans-Bold", "DejaVu Sans Bold") picks one face of a family.
        for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
            // Reached with an entry when the family match succeeded or an earlier pass found the
            // face; the listing is only for names the match could not settle.
            if (entry || !fc)
                break;
            entry = listedFace(fc, object, family);
        }
        byFamily.emplace(family, entry);
        return entry;
    }

    // Looks through the installed fonts for one whose given property equals the name. The property
    // has to be in the object set, or the listed patterns would not carry it and nameMatches would
    // find nothing.
    FaceEntry* listedFace(FcConfig* fc, const char* object, const std::string& name)
    {
        FaceEntry* entry = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, object, nullptr);
        if (pattern && objects) {
            FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.c_str()));
            if (FcFontSet* listed = FcFontList(fc, pattern, objects)) {
                for (int i = 0; i < listed->nfont && !entry; ++i) {
                    if (nameMatches(listed->fonts[i], object, name))
                        entry = openMatch(listed->fonts[i]);
                }
                FcFontSetDestroy(listed);
            }
        }
        // Either allocation may have failed alone, so each is released on its own.
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
        return entry;
    }

    // The first font in fontconfig's sans-serif order that opens as a scalable face. The search
    // runs once, and a null result is kept too.
    FaceEntry* fallbackDefault()
    {
        if (defaultTried)
            return defaultFace;
        defaultTried = true;
        FcConfig* fc = fontconfig();
        FcPattern* pattern = fc ? FcPatternCreate() : nullptr;
        if (!pattern)
            return nullptr;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(fc, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Sorting, unlike a single match, gives further candidates when the best font will not
        // open.
        FcFontSet* sorted = FcFontSort(fc, pattern, FcFalse, nullptr, &result);
        if (sorted) {
            for (int i = 0; i < sorted->nfont && !defaultFace; ++i)
                defaultFace = openMatch(sorted->fonts[i]);
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
        return defaultFace;
    }

    // The first installed font, in fontconfig's order of preference, that has the character.
    FaceEntry* fallbackFor(char32_t cp)
    {
        // Remembered per character, misses included, since layout asks again for every occurrence
        // the primary face lacks.
        auto cached = fallbacks.find(cp);
        if (cached != fallbacks.end())
            return cached->second;

        FaceEntry* entry = nullptr;
        FcConfig* fc = fontconfig();
        FcPattern* pattern = fc ? FcPatternCreate() : nullptr;
        FcCharSet* wanted = pattern ? FcCharSetCreate() : nullptr;
        if (wanted) {
            FcCharSetAddChar(wanted, cp);
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
            FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
            FcConfigSubstitute(fc, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcFontSet* sorted = FcFontSort(fc, pattern, FcTrue, nullptr, &result);
            if (sorted) {
                for (int i = 0; i < sorted->nfont && !entry; ++i) {
                    FcCharSet* has = nullptr;
                    // The character set in the pattern rules fonts out without opening their
                    // files.
                    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                        !FcCharSetHasChar(has, cp))
                        continue;
                    FaceEntry* candidate = openMatch(sorted->fonts[i]);
                    // The opened face is asked as well, because it must map the character through
                    // its selected charmap. Fonts that fail this are passed over.
                    if (candidate && FT_Get_Char_Index(candidate->face, cp) != 0)
                        entry = candidate;
                }
                FcFontSetDestroy(sorted);
            }
            FcCharSetDestroy(wanted);
        }
        if (pattern)
            FcPatternDestroy(pattern);
        fallbacks.emplace(cp, entry);
        return entry;
    }

    // A name ending in a font file's extension is meant as a file, not as a family.
    static bool namesFontFile(const std::string& name)
    {
        const size_t dot = name.find_last_of('.');
        if (dot == std::string::npos)
            return false;
        const char* extension = name.c_str() + dot + 1;
        return strcasecmp(extension, "ttf") == 0 || strcasecmp(extension, "otf") == 0 ||
               strcasecmp(extension, "ttc") == 0;
    }

    // Finds the face for a font name in three steps: a file known to FileUtils, an installed
    // family, full or PostScript name, then the sans-serif default. An empty name goes straight to
    // the default. Null means FreeType did not start or no font could be opened.
    FaceEntry* resolve(const std::string& fontName)
    {
        if (!start())
            return nullptr;
        if (!fontName.empty()) {
            FileUtils* files = FileUtils::getInstance();
            std::string path = files ? files->fullPathForFilename(fontName) : std::string();
            // A non-empty path implies files is not null. If the file exists but does not open,
            // the search goes on by family name.
            if (!path.empty() && files->isFileExist(path)) {
                if (FaceEntry* entry = openFace(path, 0, true))
                    return entry;
            } else if (namesFontFile(fontName) && missingReported.insert(fontName).second) {
                kite::log("System font: %s: not found; the text is drawn with another font", fontName.c_str());
            }
            // The name as a family: its last path component without the extension.
            std::string family = fontName;
            // "fonts/Arial.ttf" becomes "Arial". A dot in first place is kept, as cutting there
            // would leave nothing.
            size_t slash = family.find_last_of('/');
            if (slash != std::string::npos)
                family.erase(0, slash + 1);
            size_t dot = family.find_last_of('.');
            if (dot != std::string::npos && dot > 0)
                family.erase(dot);
            if (!family.empty()) {
                if (FaceEntry* entry = familyFace(family))
                    return entry;
            }
        }
        return fallbackDefault();
    }

    // Faces are shared by all strings, so another text may have left a different size on this one.
    // Call it before reading metrics or loading glyphs; the stored size makes repeated calls
    // cheap.
    static bool useSize(FaceEntry* entry, int pixels)
    {
        if (entry->pixelSize == pixels)
            return true;
        if (FT_Set_Pixel_Sizes(entry->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
            // After a failure the size of the face is unknown, and 0 makes the next call set it
            // again.
            entry->pixelSize = 0;
            return false;
        }
        entry->pixelSize = pixels;
        return true;
    }

    // Metrics are in 1/64 pixel: an ascender of 1216 is 19 pixels. The descender is negative below
    // the baseline, so it is negated and -320 gives 5. Both need useSize first.
    static double ascentOf(FaceEntry* entry) { return entry->face->size->metrics.ascender / 64.0; }
    static double descentOf(FaceEntry* entry) { return -entry->face->size->metrics.descender / 64.0; }

    // Splits the text into glyphs and lines; false when the primary face cannot take the size.
    bool layout(const char* text, FaceEntry* primary, int pixels, double maxWidth, Layout& out)
    {
        if (!useSize(primary, pixels))
            return false;

        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        const size_t length = std::strlen(text);
        // Each entry is the glyph count at a line break, so "a\r\nb" gives 1 and 2. Break
        // characters themselves become no glyph.
        std::vector<size_t> paragraphEnds;
        size_t pos = 0;
        while (pos < length) {
            size_t begin = pos;
            char32_t cp = decodeUtf8(bytes, length, pos);
            if (cp == '\n' || cp == '\r') {
                // CR LF is one break, not two.
                if (cp == '\r' && pos < length && bytes[pos] == '\n')
                    ++pos;
                paragraphEnds.push_back(out.glyphs.size());
                continue;
            }
            // Other control characters draw nothing.
            if (cp < 0x20 || cp == 0x7F)
                continue;
            Glyph glyph;
            glyph.cp = cp;
            glyph.byteBegin = begin;
            glyph.byteEnd = pos;
            glyph.face = primary;
            glyph.index = FT_Get_Char_Index(primary->face, cp);
            // Index 0 is the face's missing-glyph shape. It stays in use when no fallback font has
            // the character or the fallback refuses the size.
            if (glyph.index == 0) {
                FaceEntry* other = fallbackFor(cp);
                if (other && useSize(other, pixels)) {
                    glyph.face = other;
                    glyph.index = FT_Get_Char_Index(other->face, cp);
                }
            }
            // Advances come in 1/65536 pixel, so 786432 is 12 pixels. Unhinted, they keep their
            // fractions, in step with the unhinted outlines drawGlyph loads. On failure the glyph
            // takes no width.
            FT_Fixed advance = 0;
            if (FT_Get_Advance(glyph.face->face, glyph.index, FT_LOAD_NO_HINTING, &advance) == 0)
                glyph.advance = advance / 65536.0;
            out.glyphs.push_back(glyph);
        }
        // Closes the last paragraph, so empty text still gives one empty line, and a trailing line
        // break adds one.
        paragraphEnds.push_back(out.glyphs.size());

        size_t paragraphBegin = 0;
        for (size_t paragraphEnd : paragraphEnds) {
            for (size_t i = paragraphBegin + 1; i < paragraphEnd; ++i) {
                Glyph& previous = out.glyphs[i - 1];
                Glyph& glyph = out.glyphs[i];
                // Glyph indices of two different faces cannot be compared, so kerning stops where
                // the font changes.
                if (previous.face == glyph.face && FT_HAS_KERNING(glyph.face->face)) {
                    FT_Vector delta{0, 0};
                    if (FT_Get_Kerning(glyph.face->face, previous.index, glyph.index, FT_KERNING_UNFITTED, &delta) == 0)
                        glyph.kern = delta.x / 64.0;
                }
            }
            breakParagraph(paragraphBegin, paragraphEnd, maxWidth, primary, out);
            paragraphBegin = paragraphEnd;
        }

        for (const LaidLine& line : out.lines) {
            out.width = std::max(out.width, line.width);
            out.height += line.ascent + line.descent;
        }
        return true;
    }

    // Needs i of at least 1. No break comes before a space, so spaces stay at the end of the line
    // they follow. Otherwise a break needs a space before it or a wide character on either side,
    // and then the punctuation rules apply: none between 0x4E00 and the full stop 0x3002.
    static bool canBreakBefore(const std::vector<Glyph>& glyphs, size_t i)
    {
        char32_t before = glyphs[i - 1].cp;
        char32_t at = glyphs[i].cp;
        if (isSpace(at))
            return false;
        if (isSpace(before))
            return true;
        return (isWide(before) || isWide(at)) && !isClosing(at) && !isOpening(before);
    }

    // Fills each line as far as it goes, then steps back to the nearest allowed break. With
    // 10-pixel advances and a width of 50, "hello world" overflows at the "w"; the break falls
    // just before it and the trimmed first line is 50 wide. A maxWidth of 0, negative or NaN does
    // not wrap.
    void breakParagraph(size_t begin, size_t end, double maxWidth, FaceEntry* primary, Layout& out)
    {
        size_t start = begin;
        // Runs at least once, so an empty paragraph gives an empty line with a height.
        do {
            double x = 0.0;
            size_t lineEnd = end;
            for (size_t i = start; i < end; ++i) {
                Glyph& glyph = out.glyphs[i];
                // The first glyph of a line starts at 0 and drops its kerning, whose partner is on
                // the line before.
                double penX = i > start ? x + glyph.kern : 0.0;
                double right = penX + glyph.advance;
                // Requiring i > start keeps at least one glyph on each line, even one wider than
                // the box. Without it lineEnd could equal start and the loop would not end.
                if (maxWidth > 0.0 && i > start && !isSpace(glyph.cp) && right > maxWidth) {
                    size_t j = i;
                    while (j > start && !canBreakBefore(out.glyphs, j))
                        --j;
                    // A word wider than the box breaks between characters.
                    lineEnd = j > start ? j : i;
                    break;
                }
                // Glyphs between the break and the overflow get a position here too; the pass for
                // the next line overwrites it.
                glyph.x = penX;
                x = right;
            }

            LaidLine line;
            line.begin = start;
            line.end = lineEnd;
            while (line.end > line.begin && isSpace(out.glyphs[line.end - 1].cp))
                --line.end;
            if (line.end > line.begin) {
                const Glyph& last = out.glyphs[line.end - 1];
                line.width = last.x + last.advance;
            }
            // The primary face sets the least height, so lines without glyphs keep their place,
            // and a taller fallback font raises only its own line.
            line.ascent = ascentOf(primary);
            line.descent = descentOf(primary);
            for (size_t i = line.begin; i < line.end; ++i) {
                line.ascent = std::max(line.ascent, ascentOf(out.glyphs[i].face));
                line.descent = std::max(line.descent, descentOf(out.glyphs[i].face));
            }
            out.lines.push_back(line);
            start = lineEnd;
        } while (start < end);
    }

    // Composites one glyph, its outline when radius is above 0, with its pen at (penX, baseline).
    void drawGlyph(const Glyph& glyph, double penX, double baseline, FT_Fixed radius, const unsigned char colour[4],
                   unsigned char* pixels, int width, int height)
    {
        if (FT_Load_Glyph(glyph.face->face, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return;
        // A copy separate from the face's glyph slot, so every return from here on has to release
        // it.
        FT_Glyph image = nullptr;
        if (FT_Get_Glyph(glyph.face->face->glyph, &image) != 0)
            return;
        if (radius > 0) {
            // Only an outline can be stroked; other glyph images get no border.
            if (image->format != FT_GLYPH_FORMAT_OUTLINE || !stroker) {
                FT_Done_Glyph(image);
                return;
            }
            FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            // The last argument frees the source glyph on success. On failure image is still the
            // old one and is released here, as after FT_Glyph_To_Bitmap below.
            if (FT_Glyph_Stroke(&image, stroker, 1) != 0) {
                FT_Done_Glyph(image);
                return;
            }
        }
        // Whole pixels go to the destination, the fraction into the outline: positions are not quantised.
        double floorX = std::floor(penX);
        double floorY = std::floor(baseline);
        FT_Vector origin;
        origin.x = static_cast<FT_Pos>(std::lround((penX - floorX) * 64.0));
        origin.y = -static_cast<FT_Pos>(std::lround((baseline - floorY) * 64.0));
        if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
            FT_Done_Glyph(image);
            return;
        }
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            FT_Done_Glyph(image);
            return;
        }
        // The bitmap's left is counted from the pen and its top upwards from the baseline: a
        // baseline at row 20 and a top of 14 start at row 6.
        const long left = static_cast<long>(floorX) + bitmapGlyph->left;
        const long top = static_cast<long>(floorY) - bitmapGlyph->top;
        const int rows = static_cast<int>(bitmap.rows);
        const int columns = static_cast<int>(bitmap.width);
        const int pitch = bitmap.pitch;
        const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
        for (int r = 0; r < rows; ++r) {
            const long y = top + r;
            // Glyphs may reach beyond their advance or the box; rows and columns outside are
            // skipped, or the write would leave the buffer.
            if (y < 0 || y >= height)
                continue;
            // With a negative pitch the rows are stored bottom up, so row 0 of 10 is read from the
            // tenth place.
            const unsigned char* source =
                pitch >= 0 ? bitmap.buffer + static_cast<size_t>(r) * pitch
                           : bitmap.buffer + static_cast<size_t>(rows - 1 - r) * static_cast<size_t>(-pitch);
            for (int c = 0; c < columns; ++c) {
                const long x = left + c;
                if (x < 0 || x >= width)
                    continue;
                // Coverage is brought to 0..255. One-bit images hold eight pixels per byte, the
                // highest bit first: column 10 is bit 0x20 of byte 1.
                int coverage;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    coverage = (source[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                else
                    coverage = grays == 255 ? source[c] : source[c] * 255 / grays;
                const int alpha = div255(colour[3] * coverage);
                if (alpha == 0)
                    continue;
                // Source over, premultiplied: every channel stays at or below alpha.
                unsigned char* out = pixels + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
                // The two rounded parts add up to at most alpha + keep = 255, so the bytes cannot
                // overflow. Red at alpha 128 over opaque white gives 255, 127, 127 and alpha 255.
                const int keep = 255 - alpha;
                for (int k = 0; k < 3; ++k)
                    out[k] = static_cast<unsigned char>(div255(colour[k] * alpha) + div255(out[k] * keep));
                out[3] = static_cast<unsigned char>(alpha + div255(out[3] * keep));
            }
        }
        FT_Done_Glyph(image);
    }
};

TextRasterizer* TextRasterizer::getInstance()
{
    // The result is null when the object's memory cannot be had, which callers have to check.
    if (!s_instance)
        s_instance = new (std::nothrow) TextRasterizer();
    return s_instance;
}

void TextRasterizer::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

TextRasterizer::TextRasterizer() : _impl(std::make_unique<Impl>()) {}

// Defined here because deleting the unique_ptr needs the complete Impl.
TextRasterizer::~TextRasterizer() = default;

// Sizes the bitmap around a measured text and places the text vertically; box is written only on
// success. Sums are made in long long, so large requests are refused by the limit instead of
// overflowing.
bool TextRasterizer::computeBox(int textWidth, int textHeight, unsigned int requestedWidth,
                                unsigned int requestedHeight, int verticalNibble, bool strokeEnabled, float strokeSize,
                                Box& box)
{
    if (textWidth < 0 || textHeight < 0)
        return false;
    long long start = 0;
    // With 100 rows asked for and 40 of text, 60 are spare: nibble 1 starts at 0, 3 at 30 and any
    // other value at 60. The margin is not included; rasterize adds it.
    if (requestedHeight > static_cast<unsigned int>(textHeight)) {
        long long room = static_cast<long long>(requestedHeight) - textHeight;
        if (verticalNibble == 1)
            start = 0;
        else if (verticalNibble == 3)
            start = room / 2;
        else
            start = room;
    }
    // A requested side is a minimum: text larger than it widens the box, and 0 asks for nothing.
    long long width = (requestedWidth != 0 && requestedWidth > static_cast<unsigned int>(textWidth))
                          ? requestedWidth
                          : static_cast<unsigned int>(textWidth);
    long long height = (requestedHeight != 0 && requestedHeight > static_cast<unsigned int>(textHeight))
                           ? requestedHeight
                           : static_cast<unsigned int>(textHeight);
    // An outline of no width, a negative one or NaN takes no room.
    long long margin = 0;
    if (strokeEnabled && strokeSize > 0.0f) {
        // Checked before the conversion, since an infinite or huge float does not fit an integer.
        if (strokeSize > static_cast<float>(kMaxPixels))
            return false;
        // Rounded up and added on both sides: a stroke of 2.5 makes the box 6 pixels wider and
        // higher.
        margin = static_cast<long long>(std::ceil(strokeSize));
    }
    width += 2 * margin;
    height += 2 * margin;
    // Empty text with no requested width and no margin ends here, as its width is 0.
    if (width < 1 || height < 1 || width > kMaxPixels || height > kMaxPixels)
        return false;
    box.width = static_cast<int>(width);
    box.height = static_cast<int>(height);
    box.verticalStart = static_cast<int>(start);
    box.margin = static_cast<int>(margin);
    return true;
}

// The path of the face that resolve would draw with, which may be a fallback font's; empty when
// there is none.
std::string TextRasterizer::resolveFontFile(const std::string& fontName)
{
    std::lock_guard<std::mutex> lock(_impl->mutex);
    FaceEntry* entry = _impl->resolve(fontName);
    return entry ? entry->file : std::string();
}

bool TextRasterizer::layoutText(const char* text, const std::string& fontName, int fontSize, float maxWidth,
                                std::vector<Line>& lines)
{
    if (!text || fontSize < 1 || fontSize > kMaxPixels)
        return false;
    std::lock_guard<std::mutex> lock(_impl->mutex);
    FaceEntry* primary = _impl->resolve(fontName);
    Layout layout;
    if (!primary || !_impl->layout(text, primary, fontSize, maxWidth, layout))
        return false;
    // Cleared only now, so a failed call leaves the caller's lines as they were.
    lines.clear();
    for (const LaidLine& laid : layout.lines) {
        Line line;
        // Copies the bytes from the first to the last visible glyph, so characters skipped by the
        // layout but lying between them stay in the text. A line of spaces alone gives an empty
        // string.
        if (laid.end > laid.begin) {
            size_t from = layout.glyphs[laid.begin].byteBegin;
            size_t to = layout.glyphs[laid.end - 1].byteEnd;
            line.text.assign(text + from, to - from);
        }
        line.width = static_cast<float>(laid.width);
        lines.push_back(std::move(line));
    }
    return true;
}

bool TextRasterizer::measureText(const char* text, const std::string& fontName, int fontSize, float maxWidth,
                                 int& width, int& height)
{
    if (!text || fontSize < 1 || fontSize > kMaxPixels)
        return false;
    std::lock_guard<std::mutex> lock(_impl->mutex);
    FaceEntry* primary = _impl->resolve(fontName);
    Layout layout;
    if (!primary || !_impl->layout(text, primary, fontSize, maxWidth, layout))
        return false;
    const float w = std::ceil(static_cast<float>(layout.width));
    const float h = std::ceil(static_cast<float>(layout.height));
    // Written as a negated comparison so that NaN is refused too. It comes before the conversion,
    // as a float beyond int's range must not be cast.
    if (!(w <= kMaxPixels) || !(h <= kMaxPixels))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Lays the text out, sizes the box and composites the glyphs into it. Failure returns an empty
// Data and leaves width, height and hasPremultipliedAlpha untouched.
Data TextRasterizer::rasterize(const char* text, const FontDefinition& definition, int align, int& width, int& height,
                               bool& hasPremultipliedAlpha)
{
    if (!text || definition.fontSize < 1 || definition.fontSize > kMaxPixels)
        return Data();

    // Negative and NaN sides mean no fixed box; a side past the limit can only give a refused bitmap.
    unsigned int requested[2] = {0, 0};
    const float sides[2] = {definition.fontDimensions.width, definition.fontDimensions.height};
    for (int i = 0; i < 2; ++i) {
        if (sides[i] > static_cast<float>(kMaxPixels))
            return Data();
        // The fraction is dropped, so 120.7 asks for 120 pixels and anything below 1 counts as no
        // fixed side.
        if (sides[i] >= 1.0f)
            requested[i] = static_cast<unsigned int>(sides[i]);
    }

    // Held until the drawing is done, because the layout points at shared faces whose size another
    // call could change, and the stroker is shared as well.
    std::lock_guard<std::mutex> lock(_impl->mutex);
    FaceEntry* primary = _impl->resolve(definition.fontName);
    Layout layout;
    // The requested width doubles as the wrapping width; 0 leaves only the text's own line breaks.
    if (!primary || !_impl->layout(text, primary, definition.fontSize, requested[0], layout))
        return Data();

    const float textWidth = std::ceil(static_cast<float>(layout.width));
    const float textHeight = std::ceil(static_cast<float>(layout.height));
    if (!(textWidth <= kMaxPixels) || !(textHeight <= kMaxPixels))
        return Data();
    Box box;
    // The second nibble of align is the vertical alignment and the lowest the horizontal one: 0x32
    // is centred vertically and set to the right.
    if (!computeBox(static_cast<int>(textWidth), static_cast<int>(textHeight), requested[0], requested[1],
                    (align >> 4) & 0x0F, definition.strokeEnabled, definition.strokeSize, box))
        return Data();

    const size_t byteCount = static_cast<size_t>(box.width) * static_cast<size_t>(box.height) * 4u;
    // Zeroed memory is fully transparent, the state drawGlyph blends onto. No return lies between
    // here and fastSet, so the buffer is always handed on.
    auto* pixels = static_cast<unsigned char*>(std::calloc(byteCount, 1));
    if (!pixels)
        return Data();

    const int horizontal = align & 0x0F;
    const unsigned char fill[4] = {definition.fontFillColor.r, definition.fontFillColor.g, definition.fontFillColor.b,
                                   definition.fontAlpha};
    const unsigned char outline[4] = {definition.strokeColor.r, definition.strokeColor.g, definition.strokeColor.b,
                                      definition.strokeAlpha};
    // The outline is as wide as the stroke size and centred on the glyph's edge.
    const FT_Fixed radius = (definition.strokeEnabled && definition.strokeSize > 0.0f)
                                ? static_cast<FT_Fixed>(std::lround(definition.strokeSize * 32.0))
                                : 0;

    // Pass 0 draws every outline and pass 1 every fill, so the outline of one glyph never covers
    // its neighbour's fill. The radius is half the stroke in 1/64 pixel: size 3 gives 96, or 1.5
    // pixels. Without a stroke only the fill pass runs.
    for (int pass = radius > 0 ? 0 : 1; pass < 2; ++pass) {
        double top = box.margin + box.verticalStart;
        for (const LaidLine& line : layout.lines) {
            double lineX = 0.0;
            if (horizontal == 2)
                lineX = box.width - line.width;
            else if (horizontal == 3)
                lineX = (box.width - line.width) / 2.0;
            // Glyphs of all fonts on the line share this baseline, placed by the tallest ascent
            // among them.
            const double baseline = top + line.ascent;
            for (size_t i = line.begin; i < line.end; ++i) {
                const Glyph& glyph = layout.glyphs[i];
                // The size is set again because loading a glyph uses whatever size the face has at
                // that moment; a glyph whose face refuses it is left out.
                if (isSpace(glyph.cp) || !Impl::useSize(glyph.face, definition.fontSize))
                    continue;
                _impl->drawGlyph(glyph, lineX + glyph.x, baseline, pass == 0 ? radius : 0, pass == 0 ? outline : fill,
                                 pixels, box.width, box.height);
            }
            top += line.ascent + line.descent;
        }
    }

    Data data;
    data.fastSet(pixels, static_cast<ssize_t>(byteCount));
    width = box.width;
    height = box.height;
    hasPremultipliedAlpha = true;
    return data;
}

// Passes the call to the shared rasterizer. The enum's numeric value goes through unchanged, since
// rasterize takes its nibbles apart.
Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha)
{
    TextRasterizer* rasterizer = TextRasterizer::getInstance();
    if (!rasterizer)
        return Data();
    return rasterizer->rasterize(text, textDefinition, static_cast<int>(align), width, height, hasPremultipliedAlpha);
}

} // namespace kite
