#pragma once

#include <cstdint>
#include <string>

#include "base/Clonable.h"
#include "base/Ref.h"

namespace kite {

class DataVisitor;
class DictElement;

// The older dictionary of retained objects under string or integer keys, in insertion
// order. The first setObject fixes the key kind; the other kind is refused afterwards.
class __Dictionary : public Ref, public Clonable
{
public:
    enum class DictType : int
    {
        UNDEFINED = 0,
        STRING_KEY = 1,
        INT_KEY = 2,
    };

    static __Dictionary* create();

    ~__Dictionary() override;

    // Retains the object; another object under the key is released. Null is refused.
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);
    // Adds an entry without looking for the key first.
    void setObjectUnSafe(Ref* object, const std::string& key);
    void setObjectUnSafe(Ref* object, intptr_t key);

    // Null when absent or when the dictionary holds the other kind of key.
    Ref* objectForKey(const std::string& key);
    Ref* objectForKey(intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeObjectForElememt(DictElement* element);
    // Releases the objects in insertion order.
    void removeAllObjects();

    virtual void acceptVisitor(DataVisitor& visitor);
    // Holds a clone of every clonable object under the same key; the others are left out.
    __Dictionary* clone() const override;

    // Head of the table, walked through hh.next in insertion order.
    DictElement* _elements;
    DictType _dictType;

protected:
    __Dictionary() : _elements(nullptr), _dictType(DictType::UNDEFINED) {}

private:
    bool useKeyKind(DictType kind);
    DictElement* findElement(const std::string& key) const;
    DictElement* findElement(intptr_t key) const;
    // Links a new entry for an object the caller has retained; releases it on failure.
    void linkElement(DictElement* element, Ref* object);
};

} // namespace kite
