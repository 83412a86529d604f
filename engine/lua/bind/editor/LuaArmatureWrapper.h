#pragma once

#include "base/Ref.h"

namespace kite {

// The object a script function of an armature callback is bound to (as its ArmatureEvent handler):
// the function lives exactly as long as the wrapper.
class LuaArmatureWrapper : public Ref
{
public:
    LuaArmatureWrapper() = default;
    // Gives the bound function back: the wrapper never reaches Lua, so the engine would not.
    ~LuaArmatureWrapper() override;

    // The progress of an asynchronous armature load, handed to the bound function.
    virtual void addArmatureFileInfoAsyncCallback(float percent);
};

} // namespace kite
