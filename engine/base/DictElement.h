#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <uthash.h>

namespace kite {

class Ref;

// One entry of a __Dictionary, owned by it. The entry does not retain its object; the
// dictionary does.
class DictElement
{
public:
    static constexpr size_t kMaxKeyLength = 255;

    // A key longer than kMaxKeyLength keeps its last kMaxKeyLength characters.
    DictElement(const std::string& key, Ref* object);
    DictElement(intptr_t key, Ref* object);

    // Empty for an integer key.
    const char* getStrKey() const { return _strKey; }
    // 0 for a string key.
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }

private:
    friend class __Dictionary;

    char _strKey[kMaxKeyLength + 1];
    intptr_t _intKey;
    Ref* _object;

public:
    // Table links; the table keeps entries in insertion order.
    UT_hash_handle hh;
};

} // namespace kite
