#pragma once

#include <sys/types.h>

namespace kite {

class Ref;

// A growable C array of Ref pointers, each retained once per slot. Made by ktArrayNew and
// freed by ktArrayFree. Capacity starts as asked (7 for 0) and only doubles.
struct _ktArray
{
    ssize_t num;
    ssize_t max;
    Ref** arr;
};

_ktArray* ktArrayNew(ssize_t capacity);
// Releases every object, frees the array and nulls the caller's pointer.
void ktArrayFree(_ktArray*& arr);
void ktArrayDoubleCapacity(_ktArray* arr);
void ktArrayEnsureExtraCapacity(_ktArray* arr, ssize_t extra);
void ktArrayShrink(_ktArray* arr);

ssize_t ktArrayGetIndexOfObject(_ktArray* arr, Ref* object);
bool ktArrayContainsObject(_ktArray* arr, Ref* object);

// The plain appends expect the caller to have made room.
void ktArrayAppendObject(_ktArray* arr, Ref* object);
void ktArrayAppendObjectWithResize(_ktArray* arr, Ref* object);
void ktArrayAppendArray(_ktArray* arr, _ktArray* plusArr);
void ktArrayAppendArrayWithResize(_ktArray* arr, _ktArray* plusArr);
void ktArrayInsertObjectAtIndex(_ktArray* arr, Ref* object, ssize_t index);
void ktArraySwapObjectsAtIndexes(_ktArray* arr, ssize_t index1, ssize_t index2);

void ktArrayRemoveAllObjects(_ktArray* arr);
void ktArrayRemoveObjectAtIndex(_ktArray* arr, ssize_t index, bool releaseObj = true);
// Moves the last slot into the hole, so order is not kept.
void ktArrayFastRemoveObjectAtIndex(_ktArray* arr, ssize_t index);
void ktArrayFastRemoveObject(_ktArray* arr, Ref* object);
void ktArrayRemoveObject(_ktArray* arr, Ref* object, bool releaseObj = true);
// Removes one occurrence of each object listed in minusArr.
void ktArrayRemoveArray(_ktArray* arr, _ktArray* minusArr);

} // namespace kite
