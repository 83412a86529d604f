#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"

// A game message: values appended at the end, read from a cursor at the front. Integers and
// floats are little-endian, a BSTR is a u16 byte count and the bytes. The storage always holds
// a zero byte after the data, so readString's text is bounded.
class TransMsg : public kite::Ref
{
public:
    // Copies length bytes when data is non-null and length > 0; otherwise starts empty.
    explicit TransMsg(const void* data = nullptr, int length = 0);
    ~TransMsg() override = default;

    void reset() { _readIndex = 0; }
    const char* allData() const { return _data.c_str(); }
    int dataSize() const { return static_cast<int>(_data.size()); }
    const char* remainData() const { return _data.c_str() + _readIndex; }
    int remainSize() const { return static_cast<int>(_data.size()) - _readIndex; }
    // Moves the cursor when n, taken as unsigned, is at most what remains.
    void skip(int n);

    void writeByte(unsigned char value);
    void writeChar(char value);
    void writeBlean(bool value);
    void writeWord(unsigned short value);
    void writeShort(short value);
    void writeDWord(unsigned int value);
    void writeInt(int value);
    void writeFloat(float value);
    // The text's bytes, no terminator; null writes nothing.
    void writeString(const char* text);
    // A text longer than 65,535 bytes is cut to that, so the count stays true.
    void writeBSTR(const std::string& text);
    void writeData(const void* data, int length);

    // Too few bytes left: the cursor stays and 0 (false, 0.0) comes back.
    unsigned char readByte();
    char readChar();
    bool readBoolean();
    unsigned short readWord();
    short readShort();
    unsigned int readDWord();
    int readInt();
    float readFloat();
    std::string readStringByLength(int length);
    std::string readStringByBSTR();
    // Consumes through the delimiter or a zero byte (or to the end) and returns where it started;
    // the text there runs to the next zero byte. Null when nothing remains.
    const char* readString(char delimiter = '\0');

    static constexpr size_t kMaxBstrLength = 0xFFFF;

private:
    bool readRaw(void* out, int count);

    std::string _data;
    int _readIndex = 0;
};
