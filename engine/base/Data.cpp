#include "base/Data.h"

#include <cstdlib>
#include <cstring>

namespace kite {

const Data Data::Null;

Data::Data(const Data& other) : _bytes(nullptr), _size(0)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size)
{
    // The source may be our own block, so it is copied before the old block goes.
    unsigned char* block = nullptr;
    if (bytes && size > 0) {
        block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (block)
            std::memcpy(block, bytes, static_cast<size_t>(size));
    }
    clear();
    if (block) {
        _bytes = block;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    // Adopting the block we already own must not free it.
    if (bytes != _bytes)
        std::free(_bytes);
    _bytes = bytes;
    _size = size;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace kite
