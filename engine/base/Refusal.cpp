#include "base/Refusal.h"

#include "base/Log.h"

namespace kite {

namespace {
thread_local uint64_t t_refusals = 0;
thread_local std::string t_reason;
} // namespace

void refuseCall(const char* call, const std::string& reason)
{
    log("%s: %s", call, reason.c_str());
    t_reason = reason;
    ++t_refusals;
}

RefusalWatch::RefusalWatch() noexcept : _mark(t_refusals) {}

bool RefusalWatch::refused() const noexcept
{
    return t_refusals != _mark;
}

std::string RefusalWatch::take()
{
    t_refusals = _mark;
    return std::move(t_reason);
}

} // namespace kite
