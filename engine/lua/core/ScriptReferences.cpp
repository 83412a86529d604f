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

const char kUnmatched[] = "the script holds no retain on this object; release only what retain gave";

// Takes one of the script's references; false when it has none.
bool take(Ref* object)
{
    auto found = held().find(object);
    if (found == held().end())
        return false;
    if (--found->second == 0)
        held().erase(found);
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

bool ScriptReferences::holdAll(const Ref* object)
{
    auto found = held().find(object);
    return found != held().end() && found->second == object->getReferenceCount();
}

void ScriptReferences::forget(const Ref* object)
{
    held().erase(object);
}

void ScriptReferences::forgetAll()
{
    held().clear();
}

} // namespace kite
