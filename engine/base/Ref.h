#pragma once

namespace kite {

// Intrusive reference count shared by every engine object. Counts are main-thread only.
class Ref
{
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return referenceCount; }

    virtual ~Ref();

    // Process-wide id, never reused; the first object gets 1.
    unsigned int objectId;
    // Set by the script engine when the object first reaches Lua; 0 before.
    int luaId;
    // Opaque binding of a non-Lua script engine.
    void* scriptObject;

protected:
    Ref();

    unsigned int referenceCount;
};

// Points a retaining field at another object: the new one is retained before the old one is
// released, so assigning an object its only holder still works.
template <typename T> void ktRetainAssign(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace kite
