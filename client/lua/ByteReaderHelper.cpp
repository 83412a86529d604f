/*
 * Decodes little-endian numbers and zero-terminated texts from a stack of byte blocks. Both
 * readByteBegin() forms end in push(), which makes the new block current, and the reading methods
 * work on that current block alone. Numbers go through take(), while the text methods check the
 * bounds themselves. Each readByteBegin() that returns true needs its own readByteEnd().
 */
#include "lua/ByteReaderHelper.h"

#include <cstring>

#include "base/ByteOrder.h"

using kite::readLittleEndian;

ByteReaderHelper::~ByteReaderHelper()
{
    for (ByteRead* reader : _stack)
        delete reader;
}

void ByteReaderHelper::push(ByteRead* reader)
{
    reader->cursor = reader->base;
    _stack.push_back(reader);
    _current = reader;
}

bool ByteReaderHelper::readByteBegin(const char* text, int size)
{
    if (!text)
        return false;
    auto* reader = new ByteRead;
    // A negative size would put the block's end before its start.
    reader->copy.assign(text, static_cast<size_t>(size > 0 ? size : 0));
    reader->size = static_cast<int>(reader->copy.size());
    // Taken once the copy is complete, since changing the string later could move its bytes. The
    // reader lives on the heap, so growth of the stack does not move it either.
    reader->base = reinterpret_cast<const unsigned char*>(reader->copy.data());
    push(reader);
    return true;
}

bool ByteReaderHelper::readByteBegin(const void* data, int size)
{
    if (!data)
        return false;
    auto* reader = new ByteRead;
    reader->size = size > 0 ? size : 0;
    reader->base = static_cast<const unsigned char*>(data);
    push(reader);
    return true;
}

void ByteReaderHelper::readByteEnd()
{
    if (_stack.empty())
        return;
    delete _stack.back();
    _stack.pop_back();
    // The enclosing reader kept its own cursor, so it resumes exactly where the nested block
    // began.
    _current = _stack.empty() ? nullptr : _stack.back();
}

bool ByteReaderHelper::take(void* out, int width)
{
    // All or nothing: with 3 bytes left a 4-byte read fails, and those 3 bytes stay available to
    // narrower reads.
    if (!_current || _current->left() < width)
        return false;
    std::memcpy(out, _current->cursor, static_cast<size_t>(width));
    _current->cursor += width;
    return true;
}

#define KITE_READ_LE(Type) return readLittleEndian<Type>([this](void* out, int width) { return take(out, width); })

unsigned char ByteReaderHelper::readOneByte()
{
    KITE_READ_LE(unsigned char);
}
signed char ByteReaderHelper::readCharByte()
{
    KITE_READ_LE(signed char);
}
unsigned short ByteReaderHelper::readWordByte()
{
    KITE_READ_LE(unsigned short);
}
short ByteReaderHelper::readShortByte()
{
    KITE_READ_LE(short);
}
unsigned int ByteReaderHelper::readDWordByte()
{
    KITE_READ_LE(unsigned int);
}
int ByteReaderHelper::readIntByte()
{
    KITE_READ_LE(int);
}

#undef KITE_READ_LE

std::string ByteReaderHelper::readString()
{
    if (!_current || _current->left() <= 0)
        return std::string();
    const auto* start = _current->cursor;
    const auto left = static_cast<size_t>(_current->left());
    const void* zero = std::memchr(start, 0, left);
    const size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - start) : left;
    // For the bytes 'a', 'b', 0, 'c' the length is 2 and the cursor moves 3, onto 'c'. Without a
    // zero byte it stops at the block's end, not one past it.
    _current->cursor += zero ? length + 1 : length;
    return std::string(reinterpret_cast<const char*>(start), length);
}

const char* ByteReaderHelper::readStringByLength(int count)
{
    // Clearing the whole buffer, which has one byte more than the limit, keeps even a full
    // 2048-byte text terminated. The next call overwrites the text returned by this one.
    std::memset(_text, 0, sizeof _text);
    int n = count < 0 ? 0 : count;
    // With count 5000 and 3000 bytes left, this call takes 2048 and leaves 952 for the next.
    if (n > kTextBufferSize)
        n = kTextBufferSize;
    const int left = _current ? _current->left() : 0;
    if (n > left)
        n = left;
    if (n > 0) {
        std::memcpy(_text, _current->cursor, static_cast<size_t>(n));
        _current->cursor += n;
    }
    return _text;
}

const unsigned char* ByteReaderHelper::getCurrentDataVoidPtr() const
{
    return _current ? _current->cursor : nullptr;
}

const char* ByteReaderHelper::getCurrentDataPtr() const
{
    if (!_current)
        return nullptr;
    const auto left = static_cast<size_t>(_current->left());
    const void* zero = std::memchr(_current->cursor, 0, left);
    const size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - _current->cursor) : left;
    // Copied because the block may have no zero byte to end the text. Unlike readString(), this
    // leaves the cursor in place.
    _currentText.assign(reinterpret_cast<const char*>(_current->cursor), length);
    return _currentText.c_str();
}

int ByteReaderHelper::getByteLength() const
{
    return _current ? _current->size : 0;
}

int ByteReaderHelper::leftBytes() const
{
    return _current ? _current->left() : 0;
}

int ByteReaderHelper::haveReadLength() const
{
    return _current ? _current->position() : 0;
}

void ByteReaderHelper::advanceLength(int count)
{
    if (!_current)
        return;
    // Added in a wider type so that a large count cannot overflow. With size 10 and position 4,
    // counts from -4 to 6 are accepted, 6 landing on the end; 7 moves nothing.
    const long long target = static_cast<long long>(_current->position()) + count;
    if (target < 0 || target > _current->size)
        return;
    _current->cursor = _current->base + target;
}
