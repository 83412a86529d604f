#pragma once

#include <cstdint>
#include <string>

namespace kite {

// A call the engine turns down because its caller misused it (a node that already has a parent, a
// time scale that is not a number): the callee changes nothing, logs "call: reason", and the Lua
// binding that made the call raises the reason as the script's error.
void refuseCall(const char* call, const std::string& reason);

// Watches one binding call for a refusal made while it runs, nested calls included. take() hands
// the reason over once: the bindings around this one (a script handler run from inside an engine
// call) then do not raise it a second time.
class RefusalWatch
{
public:
    RefusalWatch() noexcept;
    bool refused() const noexcept;
    std::string take();

private:
    uint64_t _mark;
};

} // namespace kite
