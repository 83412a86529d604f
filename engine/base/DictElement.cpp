/*
 * Builds dictionary entries for either kind of key, leaving the unused key empty or 0.
 */
#include "base/DictElement.h"

#include <cstring>

namespace kite {

DictElement::DictElement(const std::string& key, Ref* object) : _intKey(0), _object(object), hh{}
{
    // A 300-character key skips its first 45.
    const size_t skip = key.size() > kMaxKeyLength ? key.size() - kMaxKeyLength : 0;
    std::strncpy(_strKey, key.c_str() + skip, kMaxKeyLength);
    _strKey[kMaxKeyLength] = '\0';
}

DictElement::DictElement(intptr_t key, Ref* object) : _strKey{}, _intKey(key), _object(object), hh{} {}

} // namespace kite
