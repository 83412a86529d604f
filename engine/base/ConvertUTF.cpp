/*
 * Checks and converts text between UTF-8, UTF-16 and UTF-32. Both UTF-8 readers share one loop,
 * which sizes a sequence by its lead byte, validates it, decodes it and hands the code point to a
 * writer for the target width; the UTF-16 reader joins surrogate pairs itself. The converters work
 * on caller-owned ranges and move the start pointers on return, which shows how far they got. The
 * string-level functions on top run them in strict mode and turn the result codes into success or
 * failure.
 */
#include "base/ConvertUTF.h"

#include <cstring>
#include <vector>

namespace kite {

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegalUtf32 = 0x10FFFF;
constexpr UTF32 kSurHighStart = 0xD800;
constexpr UTF32 kSurHighEnd = 0xDBFF;
constexpr UTF32 kSurLowStart = 0xDC00;
constexpr UTF32 kSurLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr UTF32 kHalfBase = 0x10000;
constexpr UTF32 kHalfMask = 0x3FF;
constexpr int kMaxUtf8BytesPerCodePoint = 4;

// Trailing bytes announced by a lead byte. 5- and 6-byte forms are recognised so that their
// length can be skipped, but isLegalUTF8 rejects them.
int trailingBytesForUTF8(UTF8 lead)
{
    // Continuation bytes 0x80 to 0xBF also land here; isLegalUTF8 refuses them as a one-byte
    // sequence.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Subtracting this after summing the shifted bytes removes the lead and continuation markers.
constexpr UTF32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                       0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Marker bits of the lead byte, by sequence length.
constexpr UTF8 kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Reads one multi-byte sequence of extra + 1 bytes, advancing source.
UTF32 decodeSequence(const UTF8*& source, int extra)
{
    // Each byte is added with its marker bits still on, then the sum moves up six bits. For E2 82
    // AC the sum is 0xE412C, and taking off 0xE2080 leaves 0x20AC.
    UTF32 ch = 0;
    for (int i = 0; i <= extra; ++i) {
        ch += *source++;
        if (i < extra)
            ch <<= 6;
    }
    return ch - kOffsetsFromUTF8[extra];
}

} // namespace

bool isLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    const UTF8 lead = source[0];
    // Continuation bytes after the second are plain 10xxxxxx.
    for (int i = length - 1; i >= 2; --i) {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    if (length >= 2) {
        const UTF8 second = source[1];
        if (second > 0xBF)
            return false;
        // The second byte also rules out overlong forms, surrogates and values above U+10FFFF.
        switch (lead) {
        // E0 with a second byte below A0 would encode a value under 0x800, which fits in two
        // bytes.
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        // ED A0 80 would be 0xD800, the first surrogate; 9F is the last second byte below that
        // range.
        case 0xED:
            if (second < 0x80 || second > 0x9F)
                return false;
            break;
        // F0 90 80 80 is 0x10000, the first value that needs four bytes.
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        // F4 8F BF BF is 0x10FFFF, and F4 90 would go past it.
        case 0xF4:
            if (second < 0x80 || second > 0x8F)
                return false;
            break;
        default:
            if (second < 0x80)
                return false;
        }
    }
    // 80 to BF are continuation bytes, and C0 or C1 could encode just values below 0x80, which
    // take one byte.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    if (lead > 0xF4)
        return false;
    // A lead byte must announce exactly this length.
    return trailingBytesForUTF8(lead) + 1 == length;
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd)
{
    while (*source != sourceEnd) {
        // The announced length is compared with the bytes left first, so isLegalUTF8 does not read
        // past sourceEnd.
        const int length = trailingBytesForUTF8(**source) + 1;
        if (length > sourceEnd - *source || !isLegalUTF8(*source, length))
            return false;
        *source += length;
    }
    return true;
}

// Null and empty text give 0 too, so 0 alone does not tell ill-formed text from empty text. One
// bad sequence discards the count made so far.
int getUTF8StringLength(const UTF8* utf8)
{
    if (!utf8)
        return 0;
    const UTF8* end = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    int count = 0;
    const UTF8* p = utf8;
    while (p < end) {
        const int length = trailingBytesForUTF8(*p) + 1;
        if (length > end - p || !isLegalUTF8(p, length))
            return 0;
        p += length;
        ++count;
    }
    return count;
}

namespace {

// The reading loop shared by the UTF-8 converters. A surrogate or a value past U+10FFFF is illegal
// in strict mode and becomes U+FFFD otherwise; write(ch, target, targetEnd) stores one code point
// and returns false when it does not fit. A sequence that stops the conversion is left unread.
template <class Unit, class Write>
ConversionResult convertFromUTF8(const UTF8** sourceStart, const UTF8* sourceEnd, Unit** targetStart, Unit* targetEnd,
                                 ConversionFlags flags, Write write)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    Unit* target = *targetStart;
    while (source < sourceEnd) {
        const int extra = trailingBytesForUTF8(*source);
        // The sequence takes extra + 1 bytes, so extra equal to the bytes left is already one too
        // few. With E2 82 at the end, extra is 2 and 2 bytes are left: sourceExhausted, with
        // source still at E2.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        const UTF8* sequenceStart = source;
        UTF32 ch = decodeSequence(source, extra);
        // Room is checked once another character is waiting, so a target filled exactly at the end
        // of the source still gives conversionOK.
        if (target >= targetEnd) {
            source = sequenceStart;
            result = targetExhausted;
            break;
        }
        if (ch > kMaxLegalUtf32 || (ch >= kSurHighStart && ch <= kSurLowEnd)) {
            if (flags == strictConversion) {
                source = sequenceStart;
                result = sourceIllegal;
                break;
            }
            ch = kReplacementChar;
        }
        if (!write(ch, target, targetEnd)) {
            source = sequenceStart;
            result = targetExhausted;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags,
                           [](UTF32 ch, UTF16*& target, UTF16* end) {
                               if (ch <= kMaxBmp) {
                                   *target++ = static_cast<UTF16>(ch);
                                   return true;
                               }
                               // Both halves of a pair must fit; with one unit free nothing is
                               // written and the reading loop rewinds.
                               if (target + 1 >= end)
                                   return false;
                               // For 0x1F600, v is 0xF600: the upper ten bits 0x3D give D83D and
                               // the lower ten bits 0x200 give DE00.
                               const UTF32 v = ch - kHalfBase;
                               *target++ = static_cast<UTF16>((v >> kHalfShift) + kSurHighStart);
                               *target++ = static_cast<UTF16>((v & kHalfMask) + kSurLowStart);
                               return true;
                           });
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        // Lets the early exits put source back on the first unit, even after both halves of a pair
        // were read.
        const UTF16* characterStart = source;
        UTF32 ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd) {
            if (source < sourceEnd) {
                const UTF32 ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
                    // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                    ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
                    ++source;
                } else if (flags == strictConversion) {
                    source = characterStart;
                    result = sourceIllegal;
                    break;
                }
            } else {
                // A high surrogate at the very end may still be completed by more input.
                source = characterStart;
                result = sourceExhausted;
                break;
            }
        } else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
            source = characterStart;
            result = sourceIllegal;
            break;
        }

        int bytesToWrite;
        if (ch < 0x80) {
            bytesToWrite = 1;
        } else if (ch < 0x800) {
            bytesToWrite = 2;
        } else if (ch < 0x10000) {
            bytesToWrite = 3;
        } else if (ch < 0x110000) {
            bytesToWrite = 4;
        } else {
            bytesToWrite = 3;
            ch = kReplacementChar;
        }
        // The whole character must fit before its first byte is written, so the target does not
        // end in a partial sequence.
        if (bytesToWrite > targetEnd - target) {
            source = characterStart;
            result = targetExhausted;
            break;
        }
        // Fills from the last byte back, six bits at a time, leaving the lead's bits in ch. 0x20AC
        // gives AC, then 82, and the 2 that remains becomes E2 with the mark E0.
        for (int i = bytesToWrite - 1; i >= 1; --i) {
            target[i] = static_cast<UTF8>((ch | 0x80) & 0xBF);
            ch >>= 6;
        }
        target[0] = static_cast<UTF8>(ch | kFirstByteMark[bytesToWrite]);
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags)
{
    // The loop has already made sure of one free unit, which is all a code point needs here.
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags, [](UTF32 ch, UTF32*& target, UTF32*) {
        *target++ = ch;
        return true;
    });
}

namespace {

// Converts strictly into resultPtr, which has room for one unit per source byte and one more.
template <class Unit>
bool convertToWide(ConversionResult (*convert)(const UTF8**, const UTF8*, Unit**, Unit*, ConversionFlags),
                   const UTF8* sourceStart, const UTF8* sourceEnd, char*& resultPtr, const UTF8*& errorPtr)
{
    // One unit per source byte is enough, since no UTF-8 sequence gives more units than it has
    // bytes: four bytes become two UTF-16 units or one UTF-32 unit. resultPtr must be aligned for
    // Unit, and it stays put on failure.
    Unit* target = reinterpret_cast<Unit*>(resultPtr);
    if (convert(&sourceStart, sourceEnd, &target, target + (sourceEnd - sourceStart) + 1, strictConversion) !=
        conversionOK) {
        errorPtr = sourceStart;
        return false;
    }
    resultPtr = reinterpret_cast<char*>(target);
    return true;
}

} // namespace

bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr, const UTF8*& errorPtr)
{
    const UTF8* sourceStart = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* sourceEnd = sourceStart + source.size();
    if (wideCharWidth == 1) {
        if (!isLegalUTF8String(&sourceStart, sourceEnd)) {
            errorPtr = sourceStart;
            return false;
        }
        // Copies from source.data() because the check has moved sourceStart to the end.
        std::memcpy(resultPtr, source.data(), source.size());
        resultPtr += source.size();
        return true;
    }
    if (wideCharWidth == 2)
        return convertToWide(ConvertUTF8toUTF16, sourceStart, sourceEnd, resultPtr, errorPtr);
    if (wideCharWidth == 4)
        return convertToWide(ConvertUTF8toUTF32, sourceStart, sourceEnd, resultPtr, errorPtr);
    errorPtr = sourceStart;
    return false;
}

bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& out)
{
    if (utf16.empty()) {
        out.clear();
        return true;
    }

    const UTF16* source = utf16.data();
    const UTF16* sourceEnd = source + utf16.size();

    // A text that starts with a swapped byte-order mark was written in the other byte order.
    std::u16string swapped;
    // 0xFFFE is the byte-order mark 0xFEFF read in the wrong byte order. Swapping turns 0x4100
    // into 0x0041 and the mark into 0xFEFF, which is dropped below like an unswapped one. The
    // swapped string is declared outside this block because source points into it until the
    // conversion ends.
    if (*source == 0xFFFE) {
        swapped.resize(utf16.size());
        for (size_t i = 0; i < utf16.size(); ++i) {
            const char16_t unit = utf16[i];
            swapped[i] = static_cast<char16_t>(((unit & 0xFF) << 8) | (unit >> 8));
        }
        source = swapped.data();
        sourceEnd = source + swapped.size();
    }
    if (*source == 0xFEFF)
        ++source;

    // Sized so that the target cannot run out: a single unit takes at most three bytes and a pair
    // four. The string is cut to the bytes written afterwards.
    out.resize(utf16.size() * kMaxUtf8BytesPerCodePoint + 1);
    UTF8* targetStart = reinterpret_cast<UTF8*>(&out[0]);
    UTF8* target = targetStart;
    const ConversionResult result =
        ConvertUTF16toUTF8(&source, sourceEnd, &target, targetStart + out.size(), strictConversion);
    // A high surrogate at the end gives sourceExhausted, which counts as failure here as well.
    if (result != conversionOK) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(target - targetStart));
    return true;
}

} // namespace kite
