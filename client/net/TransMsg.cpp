/*
 * Builds and parses a byte message held in one string. Writers append at the end and leave the
 * cursor alone, while readers advance _readIndex from the front, so the two can be mixed. Integer
 * and float reads go through readRaw, which moves the cursor only when all the bytes asked for are
 * there.
 */
#include "net/TransMsg.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace {

template <typename T> void appendLittleEndian(std::string& out, T value)
{
    using U = std::make_unsigned_t<T>;
    // Unsigned bits make the shifts work alike for negative values: a short of -2 becomes 0xFFFE
    // and is stored as FE FF.
    U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

} // namespace

using kite::fromLittleEndian;
using kite::readLittleEndian;

TransMsg::TransMsg(const void* data, int length)
{
    if (data && length > 0)
        _data.assign(static_cast<const char*>(data), static_cast<size_t>(length));
}

void TransMsg::skip(int n)
{
    // Taken as unsigned, a negative n is larger than any remaining size, so the cursor cannot move
    // back.
    if (static_cast<unsigned int>(n) <= static_cast<unsigned int>(remainSize()))
        _readIndex += n;
}

void TransMsg::writeByte(unsigned char value)
{
    _data.push_back(static_cast<char>(value));
}
void TransMsg::writeChar(char value)
{
    _data.push_back(value);
}
void TransMsg::writeBlean(bool value)
{
    _data.push_back(value ? 1 : 0);
}
void TransMsg::writeWord(unsigned short value)
{
    appendLittleEndian(_data, value);
}
void TransMsg::writeShort(short value)
{
    appendLittleEndian(_data, value);
}
void TransMsg::writeDWord(unsigned int value)
{
    appendLittleEndian(_data, value);
}
void TransMsg::writeInt(int value)
{
    appendLittleEndian(_data, value);
}

void TransMsg::writeFloat(float value)
{
    // The float's bits are copied unchanged into an integer: 1.0f is 0x3F800000 and goes out as 00
    // 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(_data, bits);
}

void TransMsg::writeString(const char* text)
{
    if (text)
        _data.append(text);
}

void TransMsg::writeBSTR(const std::string& text)
{
    const size_t length = text.size() < kMaxBstrLength ? text.size() : kMaxBstrLength;
    writeWord(static_cast<unsigned short>(length));
    _data.append(text.data(), length);
}

void TransMsg::writeData(const void* data, int length)
{
    if (data && length > 0)
        _data.append(static_cast<const char*>(data), static_cast<size_t>(length));
}

bool TransMsg::readRaw(void* out, int count)
{
    if (static_cast<unsigned int>(count) > static_cast<unsigned int>(remainSize()))
        return false;
    std::memcpy(out, _data.data() + _readIndex, static_cast<size_t>(count));
    _readIndex += count;
    return true;
}

#define KITE_READ_LE(Type) return readLittleEndian<Type>([this](void* out, int count) { return readRaw(out, count); })

unsigned char TransMsg::readByte()
{
    KITE_READ_LE(unsigned char);
}
char TransMsg::readChar()
{
    KITE_READ_LE(char);
}
unsigned short TransMsg::readWord()
{
    KITE_READ_LE(unsigned short);
}
short TransMsg::readShort()
{
    KITE_READ_LE(short);
}
unsigned int TransMsg::readDWord()
{
    KITE_READ_LE(unsigned int);
}
int TransMsg::readInt()
{
    KITE_READ_LE(int);
}

#undef KITE_READ_LE

bool TransMsg::readBoolean()
{
    return readByte() != 0;
}

float TransMsg::readFloat()
{
    unsigned char bytes[4];
    if (!readRaw(bytes, 4))
        return 0.0f;
    const uint32_t bits = fromLittleEndian<uint32_t>(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string TransMsg::readStringByLength(int length)
{
    if (length < 0 || length > remainSize())
        return std::string();
    std::string text(_data.data() + _readIndex, static_cast<size_t>(length));
    _readIndex += length;
    return text;
}

std::string TransMsg::readStringByBSTR()
{
    // The count is consumed even when the text is incomplete: a count of 10 with 4 bytes left
    // gives an empty string and leaves the cursor on those 4 bytes.
    return readStringByLength(readWord());
}

const char* TransMsg::readString(char delimiter)
{
    if (remainSize() <= 0)
        return nullptr;
    // Points into _data, so a later write may move the storage and leave the pointer dangling.
    // Reading "ab,cd" from the start with a comma as delimiter leaves the cursor at 3.
    const char* start = _data.c_str() + _readIndex;
    while (_readIndex < dataSize()) {
        const char byte = _data[static_cast<size_t>(_readIndex++)];
        if (byte == delimiter || byte == '\0')
            break;
    }
    return start;
}
