#pragma once

#include <type_traits>

namespace kite {

// Intrusive reference count shared by every engine object. Counts are main-thread only.
class Ref
{
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

    // Process-wide id, never reused; the first object gets 1.
    unsigned int objectId;
    // Set by the script engine when the object first reaches Lua; 0 before.
    int luaId;
    // Opaque binding of a non-Lua script engine.
    void* scriptObject;

protected:
    Ref();

    unsigned int _referenceCount;
};

// Points a retaining field at another object: the new one is retained and stored before the old
// one is released, so assigning an object its only holder still works. The release comes last
// because it may free the object that owns the slot (one held only by what it lets go of): the
// slot is not touched after it, and a caller writes nothing of its own after this call.
template <typename T> void ktRetainAssign(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    T* old = slot;
    slot = value;
    if (old)
        old->release();
}

// ktRetainAssign for a setter with more to do to its object once the new value is in: the new
// value is retained and stored at once, and the old one released when this goes, at the end of the
// setter, after which the setter touches nothing of its object.
template <typename T> class KtReleaseLast
{
public:
    KtReleaseLast(T*& slot, T* value) : _old(slot)
    {
        if (value)
            value->retain();
        slot = value;
    }
    ~KtReleaseLast()
    {
        if (_old)
            _old->release();
    }
    KtReleaseLast(const KtReleaseLast&) = delete;
    KtReleaseLast& operator=(const KtReleaseLast&) = delete;

private:
    T* _old;
};

// The create() pattern in one place. made is a new object (new (std::nothrow) T(...), so null when
// memory ran out); setUp prepares it. When setUp returns false the object is deleted and null comes
// back; a setUp returning nothing cannot fail. Otherwise the object goes to the autorelease pool.
template <typename T, typename SetUp> T* ktCreate(T* made, SetUp&& setUp)
{
    if (!made)
        return nullptr;
    if constexpr (std::is_void_v<std::invoke_result_t<SetUp&, T*>>) {
        setUp(made);
    } else if (!setUp(made)) {
        // Through the base: constructors and destructors of many classes are not public.
        delete static_cast<Ref*>(made);
        return nullptr;
    }
    made->autorelease();
    return made;
}

// The same for an object with nothing to prepare.
template <typename T> T* ktCreate(T* made)
{
    if (made)
        made->autorelease();
    return made;
}

} // namespace kite
