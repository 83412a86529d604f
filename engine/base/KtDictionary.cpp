// Allocation failures inside the table leave the entry out instead of ending the process.
#define HASH_NONFATAL_OOM 1

#include "base/KtDictionary.h"

#include <new>

#include "base/DataVisitor.h"
#include "base/DictElement.h"
#include "base/Log.h"

namespace kite {

__Dictionary* __Dictionary::create()
{
    return ktCreate(new (std::nothrow) __Dictionary());
}

__Dictionary::~__Dictionary()
{
    removeAllObjects();
}

bool __Dictionary::useKeyKind(DictType kind)
{
    // The first setter fixes the kind. Removing entries does not reset it, so an emptied
    // dictionary still refuses the other kind.
    if (_dictType == DictType::UNDEFINED)
        _dictType = kind;
    if (_dictType == kind)
        return true;
    log("__Dictionary: refused a %s key on a dictionary of %s keys",
        kind == DictType::STRING_KEY ? "string" : "integer", _dictType == DictType::STRING_KEY ? "string" : "integer");
    return false;
}

DictElement* __Dictionary::findElement(const std::string& key) const
{
    // Each entry is hashed by the key member of its kind, so a lookup with the other kind must
    // stop here. A dictionary that has no kind yet also ends here with null.
    if (_dictType != DictType::STRING_KEY)
        return nullptr;
    DictElement* element = nullptr;
    HASH_FIND_STR(_elements, key.c_str(), element);
    return element;
}

DictElement* __Dictionary::findElement(intptr_t key) const
{
    if (_dictType != DictType::INT_KEY)
        return nullptr;
    DictElement* element = nullptr;
    // The hash runs over the raw bytes of the key, so the size given here must match the one used
    // when _intKey is added.
    HASH_FIND(hh, _elements, &key, sizeof(key), element);
    return element;
}

void __Dictionary::linkElement(DictElement* element, Ref* object)
{
    // A null element means its allocation failed; the reference the setter took is given back so
    // that the object does not leak.
    if (!element) {
        object->release();
        return;
    }
    if (_dictType == DictType::STRING_KEY)
        HASH_ADD_STR(_elements, _strKey, element);
    else
        HASH_ADD(hh, _elements, _intKey, sizeof(element->_intKey), element);
    // With HASH_NONFATAL_OOM, uthash clears the table pointer of an entry it could not add, which
    // makes this the test for failure.
    if (!element->hh.tbl) { // the table could not grow
        delete element;
        object->release();
    }
}

void __Dictionary::setObject(Ref* object, const std::string& key)
{
    if (!object || !useKeyKind(DictType::STRING_KEY))
        return;
    DictElement* old = findElement(key);
    // Setting the same object again changes nothing, so the entry keeps its place. A different
    // object gets a new entry at the end: with keys a, b, c, replacing a gives the order b, c, a.
    if (old && old->_object == object)
        return;
    // Taken before the old entry goes, in case that entry held the last reference.
    object->retain();
    if (old)
        removeObjectForElememt(old);
    linkElement(new (std::nothrow) DictElement(key, object), object);
}

void __Dictionary::setObject(Ref* object, intptr_t key)
{
    if (!object || !useKeyKind(DictType::INT_KEY))
        return;
    DictElement* old = findElement(key);
    if (old && old->_object == object)
        return;
    object->retain();
    if (old)
        removeObjectForElememt(old);
    linkElement(new (std::nothrow) DictElement(key, object), object);
}

void __Dictionary::setObjectUnSafe(Ref* object, const std::string& key)
{
    if (!object || !useKeyKind(DictType::STRING_KEY))
        return;
    // No lookup is made, so a key that is already present gets a second entry and the first one
    // keeps its object. Use this only for keys known to be new.
    object->retain();
    linkElement(new (std::nothrow) DictElement(key, object), object);
}

void __Dictionary::setObjectUnSafe(Ref* object, intptr_t key)
{
    if (!object || !useKeyKind(DictType::INT_KEY))
        return;
    object->retain();
    linkElement(new (std::nothrow) DictElement(key, object), object);
}

Ref* __Dictionary::objectForKey(const std::string& key)
{
    DictElement* element = findElement(key);
    return element ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key)
{
    DictElement* element = findElement(key);
    return element ? element->_object : nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    removeObjectForElememt(findElement(key));
}

void __Dictionary::removeObjectForKey(intptr_t key)
{
    removeObjectForElememt(findElement(key));
}

void __Dictionary::removeObjectForElememt(DictElement* element)
{
    if (!element)
        return;
    // The hash links live inside the element, so it has to leave the table before it is deleted.
    HASH_DEL(_elements, element);
    Ref* object = element->_object;
    delete element;
    // Released last: the object's destructor may come back to this dictionary.
    if (object)
        object->release();
}

void __Dictionary::removeAllObjects()
{
    // The head is read afresh on each pass, because releasing an object may run code that changes
    // this dictionary. A saved next pointer could then be stale.
    while (_elements)
        removeObjectForElememt(_elements);
}

void __Dictionary::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* copy = create();
    if (!copy)
        return nullptr;
    // Set directly, so that even a clone without entries keeps the key kind. The choice of setter
    // below relies on the same kind.
    copy->_dictType = _dictType;
    for (DictElement* element = _elements; element; element = static_cast<DictElement*>(element->hh.next)) {
        auto* clonable = dynamic_cast<Clonable*>(element->_object);
        if (!clonable)
            continue;
        auto* object = dynamic_cast<Ref*>(clonable->clone());
        if (!object)
            continue;
        // The source is walked once and the copy starts empty, so the lookup that setObject makes
        // is not needed. Insertion order carries over.
        if (_dictType == DictType::STRING_KEY)
            copy->setObjectUnSafe(object, element->_strKey);
        else
            copy->setObjectUnSafe(object, element->_intKey);
    }
    return copy;
}

} // namespace kite
