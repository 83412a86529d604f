#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mvc/FastMutex.h"
#include "mvc/UniqueLock.h"

namespace Mvc {

// A process-wide map from name to framework object. Removing hands the value back and deletes
// nothing; what is still in the map when the process exits is deleted by the map.
template <class Interface, int Tag> class InstanceMap
{
public:
    using Cache = std::map<std::string, Interface*>;

    InstanceMap() = default;
    ~InstanceMap() { cleanCache(); }
    InstanceMap(const InstanceMap&) = delete;
    InstanceMap& operator=(const InstanceMap&) = delete;

    // The value under key, or null.
    Interface* find(const std::string& key)
    {
        if (!_cache)
            return nullptr;
        UniqueLock<FastMutex> lock(_mutex);
        if (!_cache)
            return nullptr;
        auto it = _cache->find(key);
        return it == _cache->end() ? nullptr : it->second;
    }

    // An existing key keeps its value.
    void insert(const std::string& key, Interface* value)
    {
        createCache();
        UniqueLock<FastMutex> lock(_mutex);
        if (_cache)
            _cache->emplace(key, value);
    }

    // Takes the entry out and returns its value (null when there was none); deletes nothing.
    Interface* remove(const std::string& key)
    {
        if (!_cache)
            return nullptr;
        UniqueLock<FastMutex> lock(_mutex);
        if (!_cache)
            return nullptr;
        auto it = _cache->find(key);
        if (it == _cache->end())
            return nullptr;
        Interface* value = it->second;
        _cache->erase(it);
        return value;
    }

    // Takes the entry out only while it still holds value: an object that was unlinked and
    // replaced under its key must not take its successor's entry with it.
    bool removeIfSame(const std::string& key, const Interface* value)
    {
        if (!_cache)
            return false;
        UniqueLock<FastMutex> lock(_mutex);
        if (!_cache)
            return false;
        auto it = _cache->find(key);
        if (it == _cache->end() || it->second != value)
            return false;
        _cache->erase(it);
        return true;
    }

    // Keyed by the object's address.
    void insert(Interface* value) { insert(addressKey(value), value); }
    Interface* remove(const Interface* value) { return remove(addressKey(value)); }

    // fn runs on a copy of the values taken under the lock, after the lock is released, so it may
    // use this map.
    void forEachValue(const std::function<void(Interface*)>& fn)
    {
        std::vector<Interface*> values;
        if (_cache) {
            UniqueLock<FastMutex> lock(_mutex);
            if (_cache) {
                values.reserve(_cache->size());
                for (const auto& entry : *_cache)
                    values.push_back(entry.second);
            }
        }
        for (Interface* value : values)
            fn(value);
    }

    void createCache()
    {
        if (_cache)
            return;
        UniqueLock<FastMutex> lock(_mutex);
        if (!_cache)
            _cache = new Cache();
    }

    // Exit clean-up. The cache is detached first, so a value whose destructor removes its own
    // entry finds no cache and does not take the lock held here.
    void cleanCache()
    {
        UniqueLock<FastMutex> lock(_mutex);
        Cache* cache = _cache;
        _cache = nullptr;
        if (!cache)
            return;
        for (auto& entry : *cache)
            delete entry.second;
        delete cache;
    }

    // The key of an object: its address in lower-case hexadecimal, without prefix.
    static std::string addressKey(const void* value)
    {
        char text[2 * sizeof(void*) + 1];
        std::snprintf(text, sizeof(text), "%lx", reinterpret_cast<unsigned long>(value));
        return text;
    }

private:
    Cache* _cache = nullptr;
    FastMutex _mutex;
};

} // namespace Mvc
