/*
 * Walks a standard container and yields its strings by value, starting in front of the first
 * element. An aggregate or the constructor supplies the range, moveNext steps through it and
 * getCurrent reads the element reached. The mutex covers the iterator's own positions, not the
 * container, which must outlive the walk.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "mvc/FastMutex.h"
#include "mvc/UniqueLock.h"
#include "mvc/interfaces/IIterator.h"

namespace Mvc::Patterns {

// Strings out of a standard container: the keys of a map, the elements of a list.
template <class Container> class Iterator : public Interfaces::IIterator<std::string>
{
public:
    using Position = typename Container::const_iterator;

    // Without a range until an aggregate sets one.
    Iterator() = default;
    Iterator(Position begin, Position end) : _begin(begin), _end(end) {}

    void setRange(Position begin, Position end)
    {
        UniqueLock<FastMutex> lock(_mutex);
        _begin = begin;
        _end = end;
        // The old position belongs to the previous range and must not be compared with the new
        // end.
        _current.reset();
    }

    std::string getCurrent() const override
    {
        UniqueLock<FastMutex> lock(_mutex);
        checkRange();
        if (!_current)
            throw std::out_of_range("Iterator is out of range. Please use moveNext() method.");
        if (*_current == *_end)
            throw std::out_of_range("Iterator is out of range. Please use reset() method.");
        return valueOf(**_current);
    }

    std::string operator*() const override { return getCurrent(); }

    bool moveNext() override
    {
        UniqueLock<FastMutex> lock(_mutex);
        checkRange();
        // The first call lands on the first element instead of stepping past it. Two elements give
        // true, true, false; an empty range gives false at once.
        if (!_current) {
            _current = *_begin;
            return *_current != *_end;
        }
        // Stays at the end until reset, since incrementing an end iterator is undefined.
        if (*_current == *_end)
            return false;
        ++*_current;
        return *_current != *_end;
    }

    void reset() override
    {
        UniqueLock<FastMutex> lock(_mutex);
        _current.reset();
    }

private:
    // Map entries yield their key; the overload below yields a plain element itself.
    template <class Key, class Value> static const std::string& valueOf(const std::pair<const Key, Value>& entry)
    {
        return entry.first;
    }
    static const std::string& valueOf(const std::string& element) { return element; }

    void checkRange() const
    {
        if (!_begin)
            throw std::runtime_error("Begin iterator is null.");
        if (!_end)
            throw std::runtime_error("End iterator is null.");
    }

    std::optional<Position> _begin;
    std::optional<Position> _end;
    std::optional<Position> _current;
    mutable FastMutex _mutex;
};

} // namespace Mvc::Patterns
