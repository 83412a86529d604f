#pragma once

#include <sys/types.h>

namespace kite {

// An owned byte buffer. The block comes from malloc and is freed with free.
class Data
{
public:
    // Shared empty buffer; functions with no bytes to give return a copy of it.
    static const Data Null;

    constexpr Data() noexcept : _bytes(nullptr), _size(0) {}
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(Data&& other) noexcept;
    // Copies go through the copy constructor or copy().
    Data& operator=(const Data&) = delete;

    // Replaces the content with a private copy of size bytes; a size below 1 leaves it empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a malloc'ed block without copying it.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

private:
    unsigned char* _bytes;
    ssize_t _size;
};

} // namespace kite
