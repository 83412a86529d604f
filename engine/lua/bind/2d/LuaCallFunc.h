#pragma once

#include <functional>

#include "2d/ActionInstant.h"

namespace kite {

// The call-function action scripts make: runs a function of (action, target) and, when cloned,
// gives the clone its own handler id for the same Lua function.
class LuaCallFunc : public CallFuncN
{
public:
    static LuaCallFunc* create(const std::function<void(void*, Node*)>& func);
    bool initWithFunction(const std::function<void(void*, Node*)>& func);

    void execute() override;
    LuaCallFunc* clone() const override;

protected:
    LuaCallFunc() = default;
    ~LuaCallFunc() override = default;

    std::function<void(void*, Node*)> _functionLua;
};

} // namespace kite
