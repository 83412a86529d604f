/*
 * Wraps an unordered_map so that storing a pointer retains its object and dropping it releases it.
 * Copies take references of their own, while moves hand over the existing ones. Objects must not
 * be null, since they are retained and released without a test.
 */
#pragma once

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/Ref.h"

namespace kite {

// A dictionary of Ref-derived pointers; every entry owns one reference on its object.
template <class K, class V> class Map
{
    static_assert(std::is_pointer<V>::value && std::is_convertible<V, Ref*>::value,
                  "Map holds pointers to Ref-derived objects");

public:
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;

    Map(const Map& other) : _data(other._data) { retainAll(); }
    // The source is emptied so that its destructor cannot release references that now belong to
    // this map.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    ~Map() { clear(); }

    Map& operator=(const Map& other)
    {
        // Self-assignment is skipped, as clear would release and drop the very entries to be
        // copied.
        if (this != &other) {
            clear();
            _data = other._data;
            retainAll();
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept
    {
        if (this != &other) {
            clear();
            // clear has left this map empty, so the swap takes the entries and leaves none behind.
            _data.swap(other._data);
            other._data.clear();
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }

    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    // The object of the key, or null; never adds an entry.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }

    // One entry per key: the object the key held before loses its reference.
    void insert(const K& key, V object)
    {
        auto it = _data.find(key);
        if (it == _data.end()) {
            _data.emplace(key, object);
            object->retain();
            return;
        }
        // The entry already owns its one reference, so retaining again would leak.
        if (it->second == object)
            return;
        object->retain();
        V old = it->second;
        it->second = object;
        // Released last, when the entry already holds the new object, so code run by the release
        // does not find the old one here.
        old->release();
    }

    // Gives the number of entries removed, 0 or 1.
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return 0;
        // Saved before the erase, which makes the iterator invalid.
        V object = it->second;
        _data.erase(it);
        object->release();
        return 1;
    }

    void clear()
    {
        for (auto& entry : _data)
            entry.second->release();
        _data.clear();
    }

private:
    void retainAll()
    {
        // Needed after copying _data, which duplicates only the pointers.
        for (auto& entry : _data)
            entry.second->retain();
    }

    std::unordered_map<K, V> _data;
};

} // namespace kite
