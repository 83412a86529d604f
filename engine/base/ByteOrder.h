#pragma once

#include <cstddef>
#include <type_traits>

namespace kite {

// Wire formats of the game are little-endian whatever the host is.
template <typename T> T fromLittleEndian(const unsigned char* bytes)
{
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<U>(bits | (static_cast<U>(bytes[i]) << (8 * i)));
    return static_cast<T>(bits);
}

// A value of T read through take(out, width), which is false when fewer bytes are left: then 0.
template <typename T, typename Take> T readLittleEndian(Take&& take)
{
    unsigned char bytes[sizeof(T)];
    return take(bytes, static_cast<int>(sizeof(T))) ? fromLittleEndian<T>(bytes) : T(0);
}

} // namespace kite
