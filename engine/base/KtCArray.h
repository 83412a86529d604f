#pragma once

#include <sys/types.h>

namespace kite {

// A growable C array of untyped pointer-sized values, not retained. Made by ktCArrayNew and
// freed by ktCArrayFree.
struct _ktCArray
{
    ssize_t num;
    ssize_t max;
    void** arr;
};

_ktCArray* ktCArrayNew(ssize_t capacity);
void ktCArrayFree(_ktCArray* arr);
// Grows to twice num + 1 on the insert that would make num + 1 reach max.
void ktCArrayInsertValueAtIndex(_ktCArray* arr, void* value, ssize_t index);
void ktCArrayRemoveValueAtIndex(_ktCArray* arr, ssize_t index);

} // namespace kite
