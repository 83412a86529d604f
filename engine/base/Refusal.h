#pragma once

#include <cstddef>
#include <string>

namespace kite {

// A call the engine turns down because its caller misused it (a node that already has a parent, a
// time scale that is not a number): the callee changes nothing, logs "call: reason", and the Lua
// binding that made the call raises the reason as the script's error.
void refuseCall(const char* call, const std::string& reason);

// Watches one binding call for a refusal made while it runs, nested calls included. take() hands
// the latest reason over once: the bindings around this one (a script handler run from inside an
// engine call) then do not raise it a second time, and still raise their own. Watches nest on one
// thread's stack.
class RefusalWatch
{
public:
    RefusalWatch() noexcept;
    ~RefusalWatch();
    RefusalWatch(const RefusalWatch&) = delete;
    RefusalWatch& operator=(const RefusalWatch&) = delete;

    bool refused() const noexcept;
    std::string take();

private:
    std::size_t _mark;
};

} // namespace kite
