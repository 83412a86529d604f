#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of the program through new counts here. Like the library's own new it takes
// malloc, which the library's delete frees.
namespace {
std::atomic<long long> g_allocations{0};
thread_local long long t_allocations = 0;
} // namespace

long long allocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

long long allocationCountOnThisThread()
{
    return t_allocations;
}

__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size)
{
    return operator new(size);
}
