/*
 * Opens TrueType fonts through FreeType, renders single glyphs to grey bitmaps and copies them
 * into atlas pages, optionally with a stroked outline or as a distance field. A font is made by
 * create and handed over to its atlas by createFontAtlas; for each glyph, getGlyphBitmap produces
 * the pixels and renderCharAt then writes them to the page. Fonts share the FreeType library and
 * the bytes of equal file names, both tracked by counts that the destructor gives back. That
 * shared state has no locks.
 */
#include "2d/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "2d/FontAtlas.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "math/Rect.h"
#include "platform/FileUtils.h"
#include "platform/FreeTypeFailure.h"
#include "renderer/RenderHost.h"

namespace kite {

// A font file's bytes and the number of faces opened on them.
struct _DataRef
{
    // FreeType reads from these bytes for as long as a face is open and makes no copy, so they
    // must outlive the faces.
    Data data;
    int users = 0;
};

// Margin in pixels added on each side of a distance field glyph: a 10 x 12 bitmap takes up 16 x
// 18.
const int FontFreeType::DistanceMapSpread = 3;
FT_LibraryRec_* FontFreeType::_FTlibrary = nullptr;
bool FontFreeType::_FTInitialized = false;

namespace {

std::unordered_map<std::string, _DataRef> s_cacheFontData;
// Faces and strokers made from the library: it may only close once none is left.
int s_libraryUsers = 0;
// Set when shutdown was asked for while fonts were still alive; the last of them then closes the
// library.
bool s_shutdownPending = false;

// Side of the page renderCharAt writes to. It has to agree with the 512 x 512 pages of FontAtlas,
// or rows would land at wrong offsets.
constexpr int kPageSide = 512;

float contentScaleFactor()
{
    RenderHost* host = RenderHost::peek();
    return host ? host->getContentScaleFactor() : 1.0f;
}

// Called after each drop in the user count that may be the last. Closing the library earlier would
// destroy faces and strokers that fonts still point to.
void closeLibraryIfDone(FT_Library& library, bool& initialized)
{
    if (initialized && s_shutdownPending && s_libraryUsers == 0) {
        FT_Done_FreeType(library);
        library = nullptr;
        initialized = false;
        s_shutdownPending = false;
    }
}

} // namespace

bool FontFreeType::initFreeType()
{
    // A font made after a shutdown request cancels it, so the library stays open for the newcomer.
    s_shutdownPending = false;
    if (!_FTInitialized) {
        if (FT_Init_FreeType(&_FTlibrary) != 0)
            return false;
        _FTInitialized = true;
    }
    return true;
}

void FontFreeType::shutdownFreeType()
{
    if (!_FTInitialized)
        return;
    s_shutdownPending = true;
    closeLibraryIfDone(_FTlibrary, _FTInitialized);
}

bool FontFreeType::isFreeTypeInitialized()
{
    return _FTInitialized;
}

int FontFreeType::getFontDataUsers(const std::string& fontName)
{
    auto it = s_cacheFontData.find(fontName);
    return it == s_cacheFontData.end() ? 0 : it->second.users;
}

// Returns a font whose one reference is not autoreleased: createFontAtlas gives it up. A caller
// that does not go on to createFontAtlas has to release the font itself.
FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline)
{
    if (outline > MAX_OUTLINE) {
        log("FreeType font: %s: an outline of %d pixels is wider than the %d a glyph page allows; the font is not "
            "loaded",
            fontName.c_str(), outline, MAX_OUTLINE);
        return nullptr;
    }
    FontFreeType* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font)
        return nullptr;
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        // The destructor undoes whatever createFontObject got hold of before it failed.
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled)
{
    if (outline <= 0)
        return;
    // Set before the stroker exists. If no stroker can be made the size stays positive, and
    // getGlyphBitmap then reports glyphs that have pixels as invalid instead of drawing them
    // without their outline.
    _outlineSize = static_cast<float>(outline) * contentScaleFactor();
    if (!initFreeType())
        return;
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(_FTlibrary, &stroker) != 0)
        return;
    _stroker = stroker;
    ++s_libraryUsers;
    // The radius is in 1/64 pixel: an outline of 2 at a scale of 2 is 4 pixels, or 256.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
}

// The order matters: stroker and face go first, then the library if a shutdown waits for it, and
// last the file's bytes, which the face was reading.
FontFreeType::~FontFreeType()
{
    if (_stroker) {
        FT_Stroker_Done(_stroker);
        --s_libraryUsers;
    }
    if (_fontRef) {
        FT_Done_Face(_fontRef);
        --s_libraryUsers;
    }
    closeLibraryIfDone(_FTlibrary, _FTInitialized);
    // False when the file could not be loaded; no user was counted then.
    if (_usesFontData) {
        auto it = s_cacheFontData.find(_fontName);
        if (it != s_cacheFontData.end() && --it->second.users <= 0)
            s_cacheFontData.erase(it);
    }
}

// Takes a share of the file's bytes, then opens and sizes a face on them. When a later step fails
// it closes the face itself but leaves the share to the destructor, so a font that failed here
// must be released and not tried again.
bool FontFreeType::createFontObject(const std::string& fontName, int fontSize)
{
    _fontName = fontName;

    auto cached = s_cacheFontData.find(fontName);
    if (cached != s_cacheFontData.end()) {
        // Counted before the face is opened, which keeps the bytes in place for this font from
        // here on.
        ++cached->second.users;
    } else {
        Data data = FileUtils::getInstance()->getDataFromFile(fontName);
        if (data.isNull()) {
            log("FreeType font: %s: %s; the font is not loaded", fontName.c_str(),
                FileUtils::getInstance()->isFileExist(fontName) ? "the file is empty or cannot be read" : "not found");
            return false;
        }
        cached = s_cacheFontData.emplace(fontName, _DataRef()).first;
        cached->second.data = std::move(data);
        cached->second.users = 1;
    }
    // Set ahead of the checks that can still fail, so that the destructor returns the share in
    // those cases too.
    _usesFontData = true;

    // A size FreeType cannot even be given is refused like one it refuses.
    const double size26_6 = static_cast<double>(fontSize) * 64.0 * static_cast<double>(contentScaleFactor());
    if (!std::isfinite(size26_6) || size26_6 > INT_MAX || size26_6 < INT_MIN)
        return false;
    if (!initFreeType())
        return false;

    const Data& bytes = cached->second.data;
    FT_Face face = nullptr;
    if (const FT_Error error =
            FT_New_Memory_Face(_FTlibrary, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face)) {
        log("FreeType font: %s: %s; the font is not loaded", fontName.c_str(),
            freeTypeCannotRead(static_cast<int>(error)).c_str());
        return false;
    }
    // Each face counts as a library user until FT_Done_Face; the failure paths below must undo
    // both together.
    ++s_libraryUsers;
    // Glyphs drawn only at the sizes stored in the file (a colour-emoji font holds nothing else) take no
    // size of ours: say so instead of giving no font without a word.
    if (!FT_IS_SCALABLE(face)) {
        log("FreeType font: %s: %s are not supported; the font is not loaded", fontName.c_str(),
            FT_HAS_COLOR(face) ? "colour bitmap glyphs (a colour-emoji font)" : "fixed-size bitmap glyphs");
        FT_Done_Face(face);
        --s_libraryUsers;
        return false;
    }
    // In 1/64 point, and at 72 dpi a point is a pixel: size 24 at a scale of 2 gives 3072, which
    // is 48 pixels. The Unicode charmap is needed because glyphs are looked up by UTF-16 code
    // unit.
    const auto charSize = static_cast<FT_F26Dot6>(static_cast<int>(size26_6));
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0) {
        FT_Done_Face(face);
        --s_libraryUsers;
        return false;
    }
    _fontRef = face;
    return true;
}

FontAtlas* FontFreeType::createFontAtlas()
{
    FontAtlas* atlas = new (std::nothrow) FontAtlas(*this);
    // Fixed glyph sets are rasterised up front. A DYNAMIC atlas starts empty and is filled as
    // texts need letters.
    if (atlas && _usedGlyphs != GlyphCollection::DYNAMIC) {
        if (const char* glyphs = getCurrentGlyphCollection()) {
            std::u16string utf16;
            if (StringUtils::UTF8ToUTF16(glyphs, utf16))
                atlas->prepareLetterDefinitions(utf16);
        }
    }
    // Drops the reference from create. The atlas has retained the font and is now its owner; if no
    // atlas was made the font is destroyed here, so no member may be touched afterwards.
    release();
    return atlas;
}

int FontFreeType::getFontMaxHeight() const
{
    // FreeType gives 26.6 fixed point; the shift keeps whole pixels, so 1500 (23.4 pixels) becomes
    // 23.
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const
{
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

// Entry c holds the kerning between letters c - 1 and c, and entry 0 is 0. The caller frees the
// array with delete[]. Without a face, outNumLetters is left untouched.
int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    if (!_fontRef)
        return nullptr;
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0)
        return nullptr;
    int* sizes = new (std::nothrow) int[text.length()]();
    if (!sizes)
        return nullptr;
    // A font without kerning data skips the lookups and returns the zeros.
    if (FT_HAS_KERNING(_fontRef)) {
        for (size_t c = 1; c < text.length(); ++c)
            sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
    }
    return sizes;
}

int FontFreeType::getHorizontalKerningForChars(uint16_t firstChar, uint16_t secondChar) const
{
    if (!_fontRef)
        return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    // Glyph index 0 stands for a character the font lacks, which has no kerning.
    if (!first || !second)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    // Back from 1/64 pixel: -128 gives -2, drawing the letters together.
    return static_cast<int>(kerning.x >> 6);
}

// Renders one glyph. The result points into FreeType's glyph slot or into a buffer of this font,
// so it has to be used before the next call. It has one byte per pixel, or two with an outline.
// Null means nothing to draw: a missing or failed glyph has advance 0, while a blank one such as a
// space keeps its advance.
const unsigned char* FontFreeType::getGlyphBitmap(uint16_t theChar, long& outWidth, long& outHeight, Rect& outRect,
                                                  int& xAdvance)
{
    // Clears the size and the advance but not outWidth and outHeight, so callers have to go by the
    // null result.
    auto invalid = [&]() -> const unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    if (!_fontRef)
        return invalid();
    const FT_UInt index = FT_Get_Char_Index(_fontRef, theChar);
    if (!index)
        return invalid();
    // Hinting bends shapes to the pixel grid of one size, which does not suit distance field
    // glyphs that get drawn at others.
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled)
        flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(_fontRef, index, flags) != 0)
        return invalid();

    const FT_Glyph_Metrics& metrics = _fontRef->glyph->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // FreeType measures the bearing upwards from the baseline, the atlas downwards: a glyph top 20
    // pixels above the baseline gives -20.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    const FT_Bitmap& bitmap = _fontRef->glyph->bitmap;
    outWidth = static_cast<long>(bitmap.width);
    outHeight = static_cast<long>(bitmap.rows);
    // Blank glyphs get the outline's extra width too, so spaces widen along with letters: advance
    // 10 with an outline of 2 becomes 14.
    if (!bitmap.buffer || outWidth == 0 || outHeight == 0) {
        if (_outlineSize > 0)
            xAdvance = static_cast<int>(static_cast<float>(xAdvance) + 2 * _outlineSize);
        return nullptr;
    }

    // Rows may be padded: the page writer reads width bytes a row.
    const bool tight = bitmap.pitch == static_cast<int>(bitmap.width);
    // An outlined glyph is copied even when its rows are tight, because getGlyphBitmapWithOutline
    // loads the glyph again and overwrites the slot this bitmap lives in.
    if (!tight || _outlineSize > 0) {
        _fillBitmap.resize(static_cast<size_t>(outWidth) * outHeight);
        // A negative pitch means the bottom row is stored first. With 3 rows and a pitch of -8, y
        // = 0 reads at byte 16, so the copy always runs from top to bottom.
        for (long y = 0; y < outHeight; ++y) {
            const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + y * bitmap.pitch
                                                         : bitmap.buffer + (outHeight - 1 - y) * -bitmap.pitch;
            std::memcpy(_fillBitmap.data() + y * outWidth, row, static_cast<size_t>(outWidth));
        }
    }
    if (_outlineSize <= 0)
        return tight ? bitmap.buffer : _fillBitmap.data();

    std::vector<unsigned char> outline;
    long outlineWidth = 0;
    long outlineRows = 0;
    if (!getGlyphBitmapWithOutline(theChar, outline, outlineWidth, outlineRows))
        return invalid();

    // Both layers are centred in a box that holds the larger of each dimension. A 10 x 12 fill
    // with a 14 x 16 outline gives 14 x 16, the fill starting at (2, 2). Each pixel is a pair of
    // bytes, outline first and fill second, so the fill's first pixel goes to byte (2 * 14 + 2) *
    // 2 + 1 = 61.
    const long width = std::max(outlineWidth, outWidth);
    const long rows = std::max(outlineRows, outHeight);
    _outlineBitmap.assign(static_cast<size_t>(width) * rows * 2, 0);
    const long outlineX = (width - outlineWidth) / 2;
    const long outlineY = (rows - outlineRows) / 2;
    for (long y = 0; y < outlineRows; ++y)
        for (long x = 0; x < outlineWidth; ++x)
            _outlineBitmap[static_cast<size_t>(((y + outlineY) * width + x + outlineX) * 2)] =
                outline[static_cast<size_t>(y * outlineWidth + x)];
    const long fillX = (width - outWidth) / 2;
    const long fillY = (rows - outHeight) / 2;
    for (long y = 0; y < outHeight; ++y)
        for (long x = 0; x < outWidth; ++x)
            _outlineBitmap[static_cast<size_t>(((y + fillY) * width + x + fillX) * 2 + 1)] =
                _fillBitmap[static_cast<size_t>(y * outWidth + x)];

    // The outline adds its width on both sides of the letter.
    xAdvance = static_cast<int>(static_cast<float>(xAdvance) + 2 * _outlineSize);
    outRect.size.width = static_cast<float>(width);
    outRect.size.height = static_cast<float>(rows);
    outWidth = width;
    outHeight = rows;
    return _outlineBitmap.data();
}

// Renders the glyph's shape grown by the stroker's radius, filled, as one grey byte per pixel.
// getGlyphBitmap lays the normal glyph over it as a second channel. False when there is no stroker
// or the glyph is not a vector outline.
bool FontFreeType::getGlyphBitmapWithOutline(uint16_t theChar, std::vector<unsigned char>& outBitmap, long& outWidth,
                                             long& outRows)
{
    if (!_stroker)
        return false;
    const FT_UInt index = FT_Get_Char_Index(_fontRef, theChar);
    // Embedded bitmaps are refused because a stroke needs curves to follow.
    if (FT_Load_Glyph(_fontRef, index, FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0)
        return false;
    // The 0 picks the outer border, and the 1 lets FreeType free the old glyph when it puts the
    // stroked one in its place.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox box;
    // The box is rounded outwards to whole pixels, so the shifts below lose nothing: x from -130
    // to 700 becomes -192 to 704, which is 896 / 64 = 14 columns.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    outWidth = static_cast<long>((box.xMax - box.xMin) >> 6);
    outRows = static_cast<long>((box.yMax - box.yMin) >> 6);
    outBitmap.assign(static_cast<size_t>(std::max(outWidth, 0L)) * static_cast<size_t>(std::max(outRows, 0L)), 0);
    // A glyph without area succeeds with an empty bitmap.
    if (!outBitmap.empty()) {
        FT_Bitmap target;
        std::memset(&target, 0, sizeof(target));
        target.buffer = outBitmap.data();
        target.width = static_cast<unsigned int>(outWidth);
        target.rows = static_cast<unsigned int>(outRows);
        target.pitch = static_cast<int>(outWidth);
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &target;
        params.flags = FT_RASTER_FLAG_AA;
        // The bitmap starts at the origin, so the shape is moved there first; parts at negative
        // coordinates would be cut off.
        FT_Outline_Translate(outline, -box.xMin, -box.yMin);
        FT_Outline_Render(_FTlibrary, outline, &params);
    }
    // FT_Get_Glyph gave this function its own copy, which FreeType does not free with the face.
    FT_Done_Glyph(glyph);
    return true;
}

// Copies a glyph from getGlyphBitmap into a page buffer with its top left corner at (posX, posY).
// What would pass the right or bottom edge is cut off, so a write cannot run into the next row or
// past the page.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    if (!dest || !bitmap || bitmapWidth <= 0 || bitmapHeight <= 0 || posX < 0 || posY < 0)
        return;
    if (_distanceFieldEnabled) {
        // The map is larger than the bitmap by the spread on each side, and the atlas has to leave
        // room for it. FontAtlasCache asks for a distance field only without an outline, so the
        // input has one byte per pixel.
        const std::vector<unsigned char> map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        const long width = bitmapWidth + 2 * DistanceMapSpread;
        const long height = bitmapHeight + 2 * DistanceMapSpread;
        // At posX 505 a map 16 wide has 7 columns left to write; the source still advances by its
        // full width per row.
        const long columns = std::min<long>(width, kPageSide - posX);
        for (long y = 0; y < height && posY + y < kPageSide; ++y) {
            if (columns > 0)
                std::memcpy(dest + (posX + (posY + y) * kPageSide), map.data() + y * width,
                            static_cast<size_t>(columns));
        }
        return;
    }
    // Outlined glyphs are byte pairs, so the page buffer has to hold two bytes per pixel as well.
    const int bytes = _outlineSize > 0 ? 2 : 1;
    const long columns = std::min<long>(bitmapWidth, kPageSide - posX);
    if (columns <= 0)
        return;
    for (long y = 0; y < bitmapHeight && posY + y < kPageSide; ++y)
        std::memcpy(dest + (posX + (posY + y) * kPageSide) * bytes, bitmap + y * bitmapWidth * bytes,
                    static_cast<size_t>(columns * bytes));
}

// ---- Distance fields --------------------------------------------------------------------------
//
// The anti-aliased Euclidean distance transform for grey-level images: every pixel carries the
// offset to its nearest edge pixel, refined from its neighbours' offsets in raster passes until
// nothing changes; the distance to an edge pixel counts the sub-pixel position of the edge, which
// its grey value and gradient give.

namespace {

constexpr double kSqrt2 = 1.4142136;
// Stands for "no edge found yet": far beyond any distance inside a glyph.
constexpr double kFar = 1000000.0;

// Normalised gradients of the pixels on an edge (strictly between 0 and 1), zero elsewhere.
void computeGradient(const std::vector<double>& img, long w, long h, std::vector<double>& gx, std::vector<double>& gy)
{
    // The outermost pixels are left out because the 3 x 3 window would reach outside the image.
    // Their gradient stays zero, which edgeDistance accepts.
    for (long i = 1; i < h - 1; ++i) {
        for (long j = 1; j < w - 1; ++j) {
            const long k = i * w + j;
            if (img[k] <= 0.0 || img[k] >= 1.0)
                continue;
            // The direction points from dark to light. With a left column of 0, a middle of 0.5
            // and a right of 1, gx is 2 + kSqrt2 and gy is 0, normalised to (1, 0).
            gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + kSqrt2 * img[k + 1] +
                    img[k + w + 1];
            gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + kSqrt2 * img[k + w] +
                    img[k + w + 1];
            const double length = gx[k] * gx[k] + gy[k] * gy[k];
            if (length > 0.0) {
                const double root = std::sqrt(length);
                gx[k] /= root;
                gy[k] /= root;
            }
        }
    }
}

// Distance from a pixel's centre to the edge within it, from its coverage a and the edge direction.
double edgeDistance(double gx, double gy, double a)
{
    // For an edge along the pixel grid, or an unknown direction, coverage converts directly: 0.25
    // puts the edge 0.25 beyond the centre, 0.75 gives -0.25.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry every direction folds into one with gx >= gy > 0, so the formulas below cover
    // all cases and the division is defined.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // Coverage below which the edge cuts off just a corner triangle. For the direction (0.8, 0.6)
    // it is 0.375: coverage 0.375 gives 0.125 * 0.8 = 0.1, and the corner formula gives the same
    // 0.7 - 0.6, so the pieces join smoothly. Above 1 - a1 the case is mirrored.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// State of one transform. The image and gradients are held by reference and must outlive it. distX
// and distY hold a pixel's position minus that of its nearest edge pixel, and dist the refined
// distance.
struct DistanceField
{
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    long w;
    long h;
    std::vector<int> distX;
    std::vector<int> distY;
    std::vector<double> dist;

    // Distance from the pixel at offset (dx, dy) of the edge pixel that neighbour c points at.
    double throughNeighbour(long c, int dx, int dy) const
    {
        // Steps back from the neighbour to its edge pixel: in an image 20 wide, c = 65 with offset
        // (2, 1) leads to 65 - 2 - 20 = 43.
        const long closest = c - distX[c] - distY[c] * w;
        double a = img[closest];
        if (a < 0.0)
            a = 0.0;
        if (a > 1.0)
            a = 1.0;
        // The neighbour still points at background, so it has no edge to offer.
        if (a == 0.0)
            return kFar;
        const double di = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // At a distance, the offset itself serves as the edge direction. A fully covered pixel 3
        // columns away gives 3 + (0.5 - 1) = 2.5, the distance to its near side.
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(dx, dy, a);
        return di + df;
    }

    // Takes neighbour (nx, ny)'s edge for pixel i when that is nearer.
    bool relax(long i, long x, long y, long nx, long ny)
    {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
            return false;
        const long c = ny * w + nx;
        const int dx = distX[c] + static_cast<int>(x - nx);
        const int dy = distY[c] + static_cast<int>(y - ny);
        const double candidate = throughNeighbour(c, dx, dy);
        // The margin makes every accepted change a real gain, so rounding noise cannot keep the
        // loop in run going for ever.
        if (candidate < dist[i] - 0.001) {
            distX[i] = dx;
            distY[i] = dy;
            dist[i] = candidate;
            return true;
        }
        return false;
    }

    void run()
    {
        const size_t n = static_cast<size_t>(w) * h;
        distX.assign(n, 0);
        distY.assign(n, 0);
        dist.assign(n, 0.0);
        // Background starts far away, edge pixels at their own sub-pixel distance, and fully
        // covered pixels at 0, which they keep.
        for (size_t i = 0; i < n; ++i) {
            if (img[i] <= 0.0)
                dist[i] = kFar;
            else if (img[i] < 1.0)
                dist[i] = edgeDistance(gx[i], gy[i], img[i]);
        }
        bool changed = true;
        // One downward and one upward pass spread offsets in all directions. They repeat because a
        // better edge found late may still improve pixels already visited.
        while (changed) {
            changed = false;
            for (long y = 0; y < h; ++y) {
                for (long x = 0; x < w; ++x) {
                    const long i = y * w + x;
                    if (dist[i] <= 0.0)
                        continue;
                    changed |= relax(i, x, y, x - 1, y);
                    changed |= relax(i, x, y, x - 1, y - 1);
                    changed |= relax(i, x, y, x, y - 1);
                    changed |= relax(i, x, y, x + 1, y - 1);
                }
                // The sweep above reads only the left and upper neighbours; this one carries edges
                // from right to left within the row before the next row relies on it.
                for (long x = w - 2; x >= 0; --x) {
                    const long i = y * w + x;
                    if (dist[i] > 0.0)
                        changed |= relax(i, x, y, x + 1, y);
                }
            }
            // The mirror image of the downward pass, taking edges from below.
            for (long y = h - 1; y >= 0; --y) {
                for (long x = w - 1; x >= 0; --x) {
                    const long i = y * w + x;
                    if (dist[i] <= 0.0)
                        continue;
                    changed |= relax(i, x, y, x + 1, y);
                    changed |= relax(i, x, y, x + 1, y + 1);
                    changed |= relax(i, x, y, x, y + 1);
                    changed |= relax(i, x, y, x - 1, y + 1);
                }
                for (long x = 1; x < w; ++x) {
                    const long i = y * w + x;
                    if (dist[i] > 0.0)
                        changed |= relax(i, x, y, x - 1, y);
                }
            }
        }
        // Edge pixels more than half covered have negative distances. They count as inside here,
        // and the transform of the inverted image measures them instead.
        for (double& d : dist)
            d = std::max(d, 0.0);
    }
};

std::vector<double> distanceTransform(const std::vector<double>& img, long w, long h)
{
    std::vector<double> gx(img.size(), 0.0);
    std::vector<double> gy(img.size(), 0.0);
    computeGradient(img, w, h, gx, gy);
    // The field refers to the local gradients, so only its distances may leave this function.
    DistanceField field{img, gx, gy, w, h, {}, {}, {}};
    field.run();
    return std::move(field.dist);
}

} // namespace

// Turns coverage into one byte per pixel that tells how far the glyph's edge is and on which side.
// Empty for an empty bitmap.
std::vector<unsigned char> FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height)
{
    if (!img || width <= 0 || height <= 0)
        return {};
    // renderCharAt works out the same padded size to read the map, so the two have to change
    // together.
    const long w = width + 2 * DistanceMapSpread;
    const long h = height + 2 * DistanceMapSpread;
    std::vector<double> data(static_cast<size_t>(w) * h, 0.0);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            data[static_cast<size_t>(y * w + DistanceMapSpread + x)] = img[y * width + x] / 255.0;

    // The first transform measures pixels outside the glyph. Inverting the image swaps the sides,
    // and the second measures those inside.
    const std::vector<double> outside = distanceTransform(data, w, h);
    for (double& value : data)
        value = 1.0 - value;
    const std::vector<double> inside = distanceTransform(data, w, h);

    std::vector<unsigned char> out(data.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // The edge lies at 128 and each pixel of distance is worth 16 levels: 3 pixels outside
        // gives 80, 3 inside 176. From 8 pixels on the value reaches the end of the byte's range,
        // hence the clamp.
        double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        value = std::min(255.0, std::max(0.0, value));
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

} // namespace kite
