/*
 * Manages a header block and a separately allocated slot block for untyped values. Inserting and
 * removing shift the tail so that the values stay in order and without gaps in the first num
 * slots. Indices are not checked, so callers must pass valid ones.
 */
#include "base/KtCArray.h"

#include <cstdlib>
#include <cstring>

#include "base/Log.h"

namespace kite {

_ktCArray* ktCArrayNew(ssize_t capacity)
{
    if (capacity == 0)
        capacity = 7;
    if (capacity < 0)
        return nullptr;
    auto* arr = static_cast<_ktCArray*>(std::malloc(sizeof(_ktCArray)));
    if (!arr)
        return nullptr;
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
    if (!arr->arr) {
        std::free(arr);
        return nullptr;
    }
    return arr;
}

void ktCArrayFree(_ktCArray* arr)
{
    if (!arr)
        return;
    // Only the two blocks are freed; whatever the values point to stays with the caller.
    arr->num = 0;
    std::free(arr->arr);
    std::free(arr);
}

void ktCArrayInsertValueAtIndex(_ktCArray* arr, void* value, ssize_t index)
{
    if (arr->num + 1 == arr->max) {
        // With max 7, the insert that finds num at 6 grows the block to 14 slots.
        ssize_t newMax = 2 * (arr->num + 1);
        auto* slots = static_cast<void**>(std::realloc(arr->arr, static_cast<size_t>(newMax) * sizeof(void*)));
        if (!slots) {
            // The last free slot stays usable, so this insert can still go ahead.
            log("ktCArray: cannot grow to %zd slots", newMax);
        } else {
            arr->arr = slots;
            arr->max = newMax;
        }
    }
    // A full array drops the value without telling the caller.
    if (arr->num >= arr->max)
        return;
    ssize_t after = arr->num - index;
    if (after > 0)
        std::memmove(arr->arr + index + 1, arr->arr + index, static_cast<size_t>(after) * sizeof(void*));
    arr->arr[index] = value;
    arr->num++;
}

void ktCArrayRemoveValueAtIndex(_ktCArray* arr, ssize_t index)
{
    arr->num--;
    // num is already lowered, so this counts the values behind the hole: removing index 1 of 5
    // moves 4 - 1 = 3 values.
    ssize_t after = arr->num - index;
    if (after > 0)
        std::memmove(arr->arr + index, arr->arr + index + 1, static_cast<size_t>(after) * sizeof(void*));
}

} // namespace kite
