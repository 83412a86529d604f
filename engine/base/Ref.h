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

} // namespace kite
