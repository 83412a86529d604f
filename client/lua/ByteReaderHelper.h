#pragma once

#include <string>
#include <vector>

#include "lua/Singleton.h"

// One block being read: base and size fix its bounds, the cursor never leaves them. A block
// begun on a text reads its own copy of the bytes.
struct ByteRead
{
    int size = 0;
    const unsigned char* base = nullptr;
    const unsigned char* cursor = nullptr;
    std::string copy;

    int position() const { return static_cast<int>(cursor - base); }
    int left() const { return size - position(); }
};

// Reads byte blocks field by field for the scripts. Readers nest: each readByteBegin pushes a
// reader, readByteEnd drops the top one and the one below goes on where it stood. Reads past the
// current reader's end, or without a reader, give 0 or the empty text and move nothing.
// Main thread only.
class ByteReaderHelper
{
public:
    static ByteReaderHelper* getInstance() { return Singleton<ByteReaderHelper>::getInstance(); }

    ByteReaderHelper() = default;
    ~ByteReaderHelper();
    ByteReaderHelper(const ByteReaderHelper&) = delete;
    ByteReaderHelper& operator=(const ByteReaderHelper&) = delete;

    // Reads a copy of the first size bytes of the text; false, and no reader, for null data.
    bool readByteBegin(const char* text, int size);
    // Reads the bytes in place: they must stay valid until the reader ends. False for null data.
    bool readByteBegin(const void* data, int size);
    void readByteEnd();

    unsigned char readOneByte();
    signed char readCharByte();
    unsigned short readWordByte();
    short readShortByte();
    unsigned int readDWordByte();
    int readIntByte();
    // The text up to the next zero byte, which is consumed; without one, the rest of the block.
    std::string readString();
    // Up to count bytes (at most kTextBufferSize and what is left); the cursor moves by the bytes
    // taken. The text ends at the first zero byte among them.
    const char* readStringByLength(int count);

    // The cursor, null without a reader.
    const unsigned char* getCurrentDataVoidPtr() const;
    // From the cursor up to the first zero byte or the block's end (a copy, valid until the next
    // call); null without a reader.
    const char* getCurrentDataPtr() const;
    int getByteLength() const;
    int leftBytes() const;
    int haveReadLength() const;
    // Moves the cursor by count (back when negative) when it stays inside the block.
    void advanceLength(int count);

    // How many readers are open.
    size_t depth() const { return _stack.size(); }

    static constexpr int kTextBufferSize = 2048;

private:
    bool take(void* out, int width);
    void push(ByteRead* reader);

    ByteRead* _current = nullptr;
    std::vector<ByteRead*> _stack;
    char _text[kTextBufferSize + 1] = {};
    mutable std::string _currentText;
};
