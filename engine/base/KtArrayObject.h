#pragma once

#include <string>

#include <sys/types.h>

#include "base/Clonable.h"
#include "base/KtArray.h"
#include "base/Ref.h"

namespace kite {

class DataVisitor;

// The older object array: a _ktArray of retained objects with an object-based API.
// Indices outside the array are ignored (reads give null).
class __Array : public Ref, public Clonable
{
public:
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    // A capacity of 0 gives 7.
    static __Array* createWithCapacity(ssize_t capacity);
    // The other's clone.
    static __Array* createWithArray(__Array* otherArray);
    // A __String per value of a property-list array file; the caller owns the result.
    static __Array* createWithContentsOfFileThreadSafe(const std::string& fileName);
    // The same, autoreleased.
    static __Array* createWithContentsOfFile(const std::string& fileName);

    ~__Array() override;

    ssize_t count() const { return data->num; }
    ssize_t capacity() const { return data->max; }
    Ref* getObjectAtIndex(ssize_t index) const { return index >= 0 && index < data->num ? data->arr[index] : nullptr; }
    Ref* getLastObject() const { return data->num > 0 ? data->arr[data->num - 1] : nullptr; }

    // -1 when absent.
    ssize_t getIndexOfObject(Ref* object) const;
    bool containsObject(Ref* object) const;
    // Null when empty.
    Ref* getRandomObject();
    // True when both hold the same objects in the same order.
    bool isEqualToArray(__Array* otherArray);

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    // Inserted before the index; the count itself appends.
    void insertObject(Ref* object, ssize_t index);

    void removeObject(Ref* object, bool releaseObj = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObj = true);
    void removeLastObject(bool releaseObj = true);
    // Removes the first occurrence of each of the other's objects.
    void removeObjectsInArray(__Array* otherArray);
    void removeAllObjects();
    // These move the last object into the hole.
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    // With releaseObject clear the caller takes over the old object's reference.
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    // Shrinks the capacity to the count.
    void reduceMemoryFootprint();

    virtual void acceptVisitor(DataVisitor& visitor);
    // Holds a clone of every clonable object; the others are left out.
    __Array* clone() const override;

    _ktArray* data;

protected:
    __Array() : data(nullptr) {}
    bool initWithCapacity(ssize_t capacity);
};

} // namespace kite
