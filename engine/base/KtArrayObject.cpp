/*
 * Gives the ktArray functions a reference-counted owner. The factories here all end in
 * createWithCapacity, whose initialiser allocates data, and the other methods then use data
 * without testing it for null. Index checks are made here before the call into the ktArray
 * functions, while searching, growing and moving slots is left to them.
 */
#include "base/KtArrayObject.h"

#include "base/KtString.h"
#include "base/Value.h"

#include <cstdlib>
#include <new>

#include "base/DataVisitor.h"

namespace kite {

namespace {
constexpr ssize_t kDefaultCapacity = 7;
} // namespace

__Array* __Array::create()
{
    return createWithCapacity(kDefaultCapacity);
}

__Array* __Array::createWithObject(Ref* object)
{
    __Array* array = create();
    if (array)
        array->addObject(object);
    return array;
}

__Array* __Array::createWithCapacity(ssize_t capacity)
{
    return ktCreate(new (std::nothrow) __Array(), [&](__Array* array) { return array->initWithCapacity(capacity); });
}

__Array* __Array::createWithArray(__Array* otherArray)
{
    return otherArray ? otherArray->clone() : nullptr;
}

bool __Array::initWithCapacity(ssize_t capacity)
{
    // A failed allocation leaves data null, and the false result tells the factory that the object
    // cannot be used.
    data = ktArrayNew(capacity);
    return data != nullptr;
}

__Array::~__Array()
{
    ktArrayFree(data);
}

ssize_t __Array::getIndexOfObject(Ref* object) const
{
    return ktArrayGetIndexOfObject(data, object);
}

bool __Array::containsObject(Ref* object) const
{
    return ktArrayContainsObject(data, object);
}

Ref* __Array::getRandomObject()
{
    if (data->num == 0)
        return nullptr;
    float r = static_cast<float>(std::rand()) / 2147483648.0f;
    if (r == 1.0f) // rounding in the division can reach 1
        r = 0.0f;
    // Truncation maps r in [0, 1) to a slot: with 5 objects, r = 0.5 gives 2.5 and so index 2.
    auto index = static_cast<ssize_t>(static_cast<double>(data->num) * r);
    if (index >= data->num)
        index = data->num - 1;
    return data->arr[index];
}

bool __Array::isEqualToArray(__Array* otherArray)
{
    if (!otherArray || otherArray->data->num != data->num)
        return false;
    for (ssize_t i = 0; i < data->num; ++i) {
        // Pointers are compared, not contents, so two separate strings with the same text count as
        // different.
        if (data->arr[i] != otherArray->data->arr[i])
            return false;
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    ktArrayAppendObjectWithResize(data, object);
}

void __Array::addObjectsFromArray(__Array* otherArray)
{
    if (otherArray)
        ktArrayAppendArrayWithResize(data, otherArray->data);
}

void __Array::insertObject(Ref* object, ssize_t index)
{
    if (index >= 0 && index <= data->num)
        ktArrayInsertObjectAtIndex(data, object, index);
}

void __Array::removeObject(Ref* object, bool releaseObj)
{
    ktArrayRemoveObject(data, object, releaseObj);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObj)
{
    if (index >= 0 && index < data->num)
        ktArrayRemoveObjectAtIndex(data, index, releaseObj);
}

void __Array::removeLastObject(bool releaseObj)
{
    if (data->num > 0)
        ktArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj);
}

void __Array::removeObjectsInArray(__Array* otherArray)
{
    if (otherArray)
        ktArrayRemoveArray(data, otherArray->data);
}

void __Array::removeAllObjects()
{
    ktArrayRemoveAllObjects(data);
}

void __Array::fastRemoveObject(Ref* object)
{
    ktArrayFastRemoveObject(data, object);
}

void __Array::fastRemoveObjectAtIndex(ssize_t index)
{
    if (index >= 0 && index < data->num)
        ktArrayFastRemoveObjectAtIndex(data, index);
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    // Both lookups must succeed before anything moves; a missing object leaves the array as it
    // was.
    const ssize_t index1 = ktArrayGetIndexOfObject(data, object1);
    if (index1 == -1)
        return;
    const ssize_t index2 = ktArrayGetIndexOfObject(data, object2);
    if (index2 == -1)
        return;
    ktArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2)
{
    if (index1 >= 0 && index1 < data->num && index2 >= 0 && index2 < data->num)
        ktArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject)
{
    if (index < 0 || index >= data->num)
        return;
    // The count is the only sign of whether the insert worked. Without the test below, a failed
    // insert would go on to remove the neighbour at index + 1.
    const ssize_t before = data->num;
    ktArrayInsertObjectAtIndex(data, object, index);
    if (data->num == before) // no room could be made
        return;
    // The insert pushed the old object up one slot: replacing index 2 puts the new object at 2 and
    // the old one at 3. Inserting first also keeps the object alive when it replaces itself.
    ktArrayRemoveObjectAtIndex(data, index + 1, releaseObject);
}

void __Array::reverseObjects()
{
    // The ends swap and move inwards: 5 objects swap 0 with 4 and 1 with 3, and 2 stays. An empty
    // array starts with j at -1, so the loop does not run.
    for (ssize_t i = 0, j = data->num - 1; i < j; ++i, --j)
        ktArraySwapObjectsAtIndexes(data, i, j);
}

void __Array::reduceMemoryFootprint()
{
    ktArrayShrink(data);
}

void __Array::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Array* __Array::clone() const
{
    // An empty array asks for 1 slot, since a capacity of 0 would give 7.
    __Array* copy = createWithCapacity(data->num > 0 ? data->num : 1);
    if (!copy)
        return nullptr;
    for (ssize_t i = 0; i < data->num; ++i) {
        auto* clonable = dynamic_cast<Clonable*>(data->arr[i]);
        if (!clonable)
            continue;
        // Skipped objects leave no gap, so indices can shift: if B is not clonable, A, B, C
        // becomes the clones of A and C at 0 and 1.
        if (auto* object = dynamic_cast<Ref*>(clonable->clone()))
            copy->addObject(object);
    }
    return copy;
}

} // namespace kite
