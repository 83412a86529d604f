/*
 * Boxes a std::string as a counted object and converts it to numbers on demand. The factories go
 * through create, and the formatting one then fills the empty box. Nothing is cached, so each
 * conversion reads the current text.
 */
#include "base/KtString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/DataVisitor.h"
#include "base/SaturatingConversions.h"
#include "base/Utils.h"

namespace kite {

__String* __String::create(const std::string& text)
{
    return ktCreate(new (std::nothrow) __String(text));
}

__String* __String::createWithData(const unsigned char* bytes, int length)
{
    if (!bytes || length < 0)
        return nullptr;
    // Kept only up to the first NUL, as a C string would be.
    const void* nul = std::memchr(bytes, 0, static_cast<size_t>(length));
    // The bytes 'a', 'b', 0, 'c' with length 4 give size 2; without a NUL the whole length is
    // kept.
    const size_t size =
        nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - bytes) : static_cast<size_t>(length);
    return create(std::string(reinterpret_cast<const char*>(bytes), size));
}

__String* __String::createWithFormat(const char* format, ...)
{
    __String* box = create(std::string());
    if (!box)
        return nullptr;
    va_list args;
    va_start(args, format);
    // The result is not checked: if no buffer can be had, the caller gets an empty string.
    box->initWithFormatAndValist(format, args);
    va_end(args);
    return box;
}

bool __String::initWithFormatAndValist(const char* format, va_list args)
{
    const size_t bufferSize = static_cast<size_t>(kMaxFormatLength) + 1;
    char* buffer = static_cast<char*>(std::malloc(bufferSize));
    if (!buffer)
        return false;
    const int written = std::vsnprintf(buffer, bufferSize, format, args);
    // A formatting error gives an empty text. Longer output was cut to fit by vsnprintf, which
    // also ends it with a NUL.
    _string = written >= 0 ? std::string(buffer) : std::string();
    std::free(buffer);
    return true;
}

int __String::intValue() const
{
    if (_string.empty())
        return 0;
    return detail::parseIntSaturating(_string.c_str());
}

unsigned int __String::uintValue() const
{
    // Goes through int, so "-1" gives 4294967295 and "3000000000" stops at 2147483647.
    return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const
{
    if (_string.empty())
        return 0.0f;
    return detail::toFloatSaturating(utils::atof(_string.c_str()));
}

double __String::doubleValue() const
{
    if (_string.empty())
        return 0.0;
    return utils::atof(_string.c_str());
}

bool __String::boolValue() const
{
    // The match is exact: "False", "0.0" and " 0" all count as true.
    return !(_string.empty() || _string == "0" || _string == "false");
}

int __String::compare(const char* text) const
{
    return std::strcmp(_string.c_str(), text ? text : "");
}

bool __String::isEqual(const Ref* object)
{
    const auto* other = dynamic_cast<const __String*>(object);
    // A null or an object of another type fails the cast and is unequal.
    return other && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__String* __String::clone() const
{
    return create(_string);
}

} // namespace kite
