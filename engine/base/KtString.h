#pragma once

#include <cstdarg>
#include <string>

#include "base/Clonable.h"
#include "base/Ref.h"

namespace kite {

class DataVisitor;

// A reference-counted text for the older object-based API.
class __String : public Ref, public Clonable
{
public:
    static __String* create(const std::string& text);
    // Null for null bytes; the copy is boxed up to its first NUL.
    static __String* createWithData(const unsigned char* bytes, int length);
    // The file's whole text, found through the search paths.
    static __String* createWithContentsOfFile(const std::string& fileName);
    static __String* createWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    // Longest text the formatting keeps; longer results are cut.
    static constexpr int kMaxFormatLength = 100 * 1024 - 1;

    // False, leaving the text alone, when no work buffer can be had.
    bool initWithFormatAndValist(const char* format, va_list args)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 0)))
#endif
        ;

    const char* getCString() const
    {
        return _string.c_str();
    }
    unsigned int length() const
    {
        return static_cast<unsigned int>(_string.length());
    }

    // Reads as atoi does, saturating where the text overflows an int.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for an empty text, "0" and "false".
    bool boolValue() const;

    int compare(const char* text) const;

    virtual bool isEqual(const Ref* object);
    virtual void acceptVisitor(DataVisitor& visitor);
    __String* clone() const override;

    std::string _string;

protected:
    explicit __String(const std::string& text) : _string(text) {}
};

} // namespace kite
