#pragma once

namespace kite {

class Ref;

// The references scripts hold on engine objects. A script gives back only what a script took:
// release and autorelease undo a retain made from a script (or the reference a script's own new
// handed over) and are refused otherwise, so nothing a script calls frees an object the engine
// still holds. Only script retains and releases look here; the engine's own counting does not.
class ScriptReferences
{
public:
    static void retain(Ref* object);
    // Refused (logged, recorded for the calling binding, nothing changed) when scripts hold none.
    static void release(Ref* object);
    static Ref* autorelease(Ref* object);
    // The reference a new object starts with becomes the script's (an object a script made).
    static void adopt(Ref* object);
    // The references the object has that scripts do not hold yet become theirs, owned by one Lua value
    // (a binding's new_local or a create that hands the object to Lua): giveBackOwned returns them.
    static void own(Ref* object);
    // When that value is collected: gives back the references it owns that scripts still hold, quietly
    // (the collector runs inside any call). The object lives on while anything else holds it.
    static void giveBackOwned(Ref* object);
    // Whether every reference left is one scripts hold, so that a script may destroy the object.
    static bool holdAll(const Ref* object);
    // A dying object's count goes with it.
    static void forget(const Ref* object);
    // The engine has ended: the counts go, except what Lua values own, for their collectors.
    static void forgetAll();
};

} // namespace kite
