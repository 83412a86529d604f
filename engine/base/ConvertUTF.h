#pragma once

#include <cstdint>
#include <string>

namespace kite {

using UTF32 = std::uint32_t;
using UTF16 = char16_t;
using UTF8 = unsigned char;

enum ConversionResult
{
    conversionOK,    // every source unit was converted
    sourceExhausted, // the source ends inside a sequence
    targetExhausted, // no room for the next character in the target
    sourceIllegal    // an ill-formed sequence in the source
};

enum ConversionFlags
{
    strictConversion = 0, // ill-formed input stops the conversion
    lenientConversion     // surrogates and out-of-range values become U+FFFD
};

// The converters advance *sourceStart and *targetStart past what they converted. On
// sourceIllegal and targetExhausted *sourceStart points at the start of the character that
// could not be converted.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);

// Whether the `length` bytes at source (1 to 4) form one well-formed UTF-8 sequence.
bool isLegalUTF8(const UTF8* source, int length);

// Whether [*source, sourceEnd) is well-formed UTF-8; *source stops at the first bad sequence.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);

// Code points of a NUL-terminated UTF-8 text; 0 when any sequence is ill-formed or truncated.
int getUTF8StringLength(const UTF8* utf8);

// Converts UTF-8 to wide characters of wideCharWidth bytes (1, 2 or 4) in strict mode.
// resultPtr must have room for source.size() + 1 wide characters; on success it is moved past
// the last character written. On failure errorPtr points at the offending source byte.
bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr, const UTF8*& errorPtr);

// Converts UTF-16 to UTF-8 in strict mode. A leading U+FFFE marks byte-swapped units; a leading
// byte-order mark is dropped. On failure out is cleared and the result is false.
bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& out);

} // namespace kite
