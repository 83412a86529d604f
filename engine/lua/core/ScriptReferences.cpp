#include "lua/core/ScriptReferences.h"

#include <unordered_map>

#include "base/Ref.h"
#include "base/Refusal.h"

namespace kite {

namespace {

// Only objects scripts hold a reference on have an entry. Main thread only, as the counts are.
std::unordered_map<const Ref*, unsigned int>& held()
{
    static std::unordered_map<const Ref*, unsigned int> counts;
    return counts;
}

// Of those, the references a Lua value owns (see own); never more than scripts hold.
std::unordered_map<const Ref*, unsigned int>& owned()
{
    static std::unordered_map<const Ref*, unsigned int> counts;
    return counts;
}

const char kUnmatched[] = "the script holds no retain on this object; release only what retain gave";

// Takes one of the script's references; false when it has none.
bool take(Ref* object)
{
    auto found = held().find(object);
    if (found == held().end())
        return false;
    const unsigned int left = --found->second;
    if (left == 0)
        held().erase(found);
    // A value never owns more than scripts still hold.
    auto ownedEntry = owned().find(object);
    if (ownedEntry != owned().end() && ownedEntry->second > left) {
        if (left == 0)
            owned().erase(ownedEntry);
        else
            ownedEntry->second = left;
    }
    return true;
}

} // namespace

void ScriptReferences::retain(Ref* object)
{
    object->retain();
    ++held()[object];
}

void ScriptReferences::release(Ref* object)
{
    if (!take(object)) {
        refuseCall("Ref::release", kUnmatched);
        return;
    }
    object->release();
}

Ref* ScriptReferences::autorelease(Ref* object)
{
    if (!take(object)) {
        refuseCall("Ref::autorelease", kUnmatched);
        return object;
    }
    return object->autorelease();
}

void ScriptReferences::adopt(Ref* object)
{
    // Only an object Lua has a value of reports its death here.
    if (object->luaId == 0)
        return;
    unsigned int& count = held()[object];
    if (count < object->getReferenceCount())
        ++count;
}

void ScriptReferences::own(Ref* object)
{
    if (object->luaId == 0)
        return;
    unsigned int& count = held()[object];
    const unsigned int references = object->getReferenceCount();
    if (count >= references)
        return;
    owned()[object] += references - count;
    count = references;
}

void ScriptReferences::giveBackOwned(Ref* object)
{
    auto ownedEntry = owned().find(object);
    if (ownedEntry == owned().end())
        return;
    unsigned int count = ownedEntry->second;
    owned().erase(ownedEntry);
    if (count > object->getReferenceCount())
        count = object->getReferenceCount();
    // Gone when the engine has ended: the state closing collects the values that still own theirs.
    auto heldEntry = held().find(object);
    if (heldEntry != held().end()) {
        heldEntry->second = heldEntry->second > count ? heldEntry->second - count : 0;
        if (heldEntry->second == 0)
            held().erase(heldEntry);
    }
    // The last release may free the object, which is not read after it.
    for (; count > 0; --count)
        object->release();
}

bool ScriptReferences::holdAll(const Ref* object)
{
    auto found = held().find(object);
    return found != held().end() && found->second == object->getReferenceCount();
}

void ScriptReferences::forget(const Ref* object)
{
    held().erase(object);
    owned().erase(object);
}

void ScriptReferences::forgetAll()
{
    held().clear();
    // Kept: the values that own references are collected when the state closes, which may be after
    // the engine has ended, and give theirs back then.
}

} // namespace kite
