/*
 * A growable array of Ref pointers, where num counts the used slots and max the allocated ones.
 * Adding an object retains it and removing it normally releases it; null entries are allowed. The
 * plain append functions need room to be there already, while the WithResize forms and insertion
 * make room first and add nothing if memory runs out. Indexes must be valid, as they are used
 * unchecked.
 */
#include "base/KtArray.h"

#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/Ref.h"

namespace kite {

namespace {

// Resizes the slots; on failure the array is left as it was.
bool reallocSlots(_ktArray* arr, ssize_t newMax)
{
    // realloc keeps the old block when it fails, so the result is tested before it replaces
    // arr->arr.
    auto* slots = static_cast<Ref**>(std::realloc(arr->arr, static_cast<size_t>(newMax) * sizeof(Ref*)));
    if (!slots) {
        log("ktArray: cannot resize to %zd slots", newMax);
        return false;
    }
    arr->arr = slots;
    arr->max = newMax;
    return true;
}

// False when memory ran out before there was room.
bool ensureExtraCapacity(_ktArray* arr, ssize_t extra)
{
    // Doubling needs max to be at least 1. With num 7, max 7 and extra 9, max goes to 14 and then
    // 28.
    while (arr->max < arr->num + extra) {
        if (!reallocSlots(arr, arr->max * 2))
            return false;
    }
    return true;
}

} // namespace

_ktArray* ktArrayNew(ssize_t capacity)
{
    // A capacity of zero could never grow by doubling, so it is replaced.
    if (capacity == 0)
        capacity = 7;
    if (capacity < 0)
        return nullptr;
    auto* arr = static_cast<_ktArray*>(std::malloc(sizeof(_ktArray)));
    if (!arr)
        return nullptr;
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!arr->arr) {
        std::free(arr);
        return nullptr;
    }
    return arr;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing. Other copies of the pointer are left dangling.
void ktArrayFree(_ktArray*& arr)
{
    if (!arr)
        return;
    ktArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void ktArrayDoubleCapacity(_ktArray* arr)
{
    reallocSlots(arr, arr->max * 2);
}

void ktArrayEnsureExtraCapacity(_ktArray* arr, ssize_t extra)
{
    ensureExtraCapacity(arr, extra);
}

void ktArrayShrink(_ktArray* arr)
{
    if (arr->max <= arr->num)
        return;
    // An empty array keeps one slot so that later doubling still works.
    ssize_t newMax = arr->num > 0 ? arr->num : 1;
    if (newMax != arr->max)
        reallocSlots(arr, newMax);
}

ssize_t ktArrayGetIndexOfObject(_ktArray* arr, Ref* object)
{
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object)
            return i;
    }
    return -1;
}

bool ktArrayContainsObject(_ktArray* arr, Ref* object)
{
    return ktArrayGetIndexOfObject(arr, object) != -1;
}

void ktArrayAppendObject(_ktArray* arr, Ref* object)
{
    if (object)
        object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ktArrayAppendObjectWithResize(_ktArray* arr, Ref* object)
{
    if (ensureExtraCapacity(arr, 1))
        ktArrayAppendObject(arr, object);
}

void ktArrayAppendArray(_ktArray* arr, _ktArray* plusArr)
{
    // Counted up front so that appending an array to itself stops after one pass.
    const ssize_t count = plusArr->num;
    for (ssize_t i = 0; i < count; ++i)
        ktArrayAppendObject(arr, plusArr->arr[i]);
}

void ktArrayAppendArrayWithResize(_ktArray* arr, _ktArray* plusArr)
{
    if (ensureExtraCapacity(arr, plusArr->num))
        ktArrayAppendArray(arr, plusArr);
}

void ktArrayInsertObjectAtIndex(_ktArray* arr, Ref* object, ssize_t index)
{
    if (!ensureExtraCapacity(arr, 1))
        return;
    // With num 5 and index 2, slots 2 to 4 move to 3 to 5. An index equal to num moves nothing and
    // appends.
    ssize_t after = arr->num - index;
    if (after > 0)
        std::memmove(arr->arr + index + 1, arr->arr + index, static_cast<size_t>(after) * sizeof(Ref*));
    if (object)
        object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ktArraySwapObjectsAtIndexes(_ktArray* arr, ssize_t index1, ssize_t index2)
{
    // Both objects stay in the array, so no reference counts change.
    Ref* held = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = held;
}

void ktArrayRemoveAllObjects(_ktArray* arr)
{
    while (arr->num > 0) {
        // The count drops before the release, so the object is already outside the used range if
        // its destruction looks at the array.
        Ref* object = arr->arr[--arr->num];
        if (object)
            object->release();
    }
}

void ktArrayRemoveObjectAtIndex(_ktArray* arr, ssize_t index, bool releaseObj)
{
    // With releaseObj false the array's reference is not dropped and passes to the caller.
    if (releaseObj && arr->arr[index])
        arr->arr[index]->release();
    arr->num--;
    ssize_t after = arr->num - index;
    if (after > 0)
        std::memmove(arr->arr + index, arr->arr + index + 1, static_cast<size_t>(after) * sizeof(Ref*));
}

void ktArrayFastRemoveObjectAtIndex(_ktArray* arr, ssize_t index)
{
    if (arr->arr[index])
        arr->arr[index]->release();
    ssize_t last = --arr->num;
    // The last entry fills the gap, which avoids shifting but changes the order. Removing the last
    // entry just copies the slot onto itself.
    arr->arr[index] = arr->arr[last];
}

void ktArrayFastRemoveObject(_ktArray* arr, Ref* object)
{
    ssize_t index = ktArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ktArrayFastRemoveObjectAtIndex(arr, index);
}

void ktArrayRemoveObject(_ktArray* arr, Ref* object, bool releaseObj)
{
    // Only the first occurrence is removed; an object that is not found is ignored.
    ssize_t index = ktArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ktArrayRemoveObjectAtIndex(arr, index, releaseObj);
}

void ktArrayRemoveArray(_ktArray* arr, _ktArray* minusArr)
{
    for (ssize_t i = 0; i < minusArr->num; ++i)
        ktArrayRemoveObject(arr, minusArr->arr[i], true);
}

} // namespace kite
