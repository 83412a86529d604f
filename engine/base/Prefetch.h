#pragma once

#include <cstddef>

namespace kite {

// Asks for every 64-byte line of [start, start + bytes) ahead of use; the last byte's line too. Callers pass
// a size known at compile time, so the loop unrolls into bare prefetches.
__attribute__((always_inline)) inline void prefetchLines(const void* start, std::size_t bytes)
{
    const char* p = static_cast<const char*>(start);
#pragma GCC unroll 16
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(p + offset);
    __builtin_prefetch(p + bytes - 1);
    // A prefetch counts as no effect at all: without this, a small helper that only loads and prefetches
    // is taken for a pure function and its calls are dropped.
    asm volatile("" : : "r"(p));
}

} // namespace kite
