#pragma once

#include <sys/types.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace kite {

// An ordered list of Ref-derived pointers; every slot owns one reference on its object.
// Objects are never null. An object held twice carries two references.
template <class T> class Vector
{
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    // Checked here rather than at class scope, so a class can hold a Vector of a type it only
    // declares; whoever destroys the Vector sees the whole type.
    ~Vector()
    {
        static_assert(std::is_pointer<T>::value && std::is_convertible<T, Ref*>::value,
                      "Vector holds pointers to Ref-derived objects");
        clear();
    }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            clear();
            _data = other._data;
            retainAll();
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            clear();
            std::vector<T>().swap(_data);
            _data.swap(other._data);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    void reserve(ssize_t n)
    {
        if (n > 0)
            _data.reserve(static_cast<size_t>(n));
    }

    T at(ssize_t index) const { return _data[static_cast<size_t>(index)]; }

    // Index of the first slot holding the object, or -1.
    ssize_t getIndex(T object) const
    {
        for (size_t i = 0; i < _data.size(); ++i) {
            if (_data[i] == object)
                return static_cast<ssize_t>(i);
        }
        return -1;
    }

    bool contains(T object) const { return getIndex(object) != -1; }

    void pushBack(T object)
    {
        _data.push_back(object);
        object->retain();
    }

    void pushBack(const Vector& other)
    {
        // Counted up front so that appending a vector to itself stops after one pass.
        const size_t count = other._data.size();
        _data.reserve(_data.size() + count);
        for (size_t i = 0; i < count; ++i) {
            T object = other._data[i];
            _data.push_back(object);
            object->retain();
        }
    }

    void insert(ssize_t index, T object)
    {
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        T last = _data.back();
        last->release();
        _data.pop_back();
    }

    // Removes the slot at index; gives the position of the element that followed.
    iterator erase(ssize_t index)
    {
        _data[static_cast<size_t>(index)]->release();
        return _data.erase(_data.begin() + index);
    }

    // Removes the first occurrence, or every occurrence with removeAll; absent objects are ignored.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            for (size_t i = 0; i < _data.size();) {
                if (_data[i] == object) {
                    _data.erase(_data.begin() + static_cast<ssize_t>(i));
                    object->release(); // may destroy it: only the pointer value is compared later
                } else {
                    ++i;
                }
            }
            return;
        }
        ssize_t index = getIndex(object);
        if (index != -1) {
            _data.erase(_data.begin() + index);
            object->release();
        }
    }

    void replace(ssize_t index, T object)
    {
        T& slot = _data[static_cast<size_t>(index)];
        if (slot == object)
            return;
        object->retain();
        T old = slot;
        slot = object;
        old->release();
    }

    // Releases every element, first to last; the capacity stays.
    void clear()
    {
        for (T object : _data)
            object->release();
        _data.clear();
    }

private:
    void retainAll()
    {
        for (T object : _data)
            object->retain();
    }

    std::vector<T> _data;
};

} // namespace kite
