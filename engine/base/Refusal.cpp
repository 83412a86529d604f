#include "base/Refusal.h"

#include <vector>

#include "base/Log.h"

namespace kite {

namespace {
// The reasons of the refusals made while a watch lives and not yet handed over, oldest first: a
// nested call that hands its own over leaves those of the calls around it in place.
thread_local std::vector<std::string> t_reasons;
thread_local unsigned int t_watches = 0;
} // namespace

void refuseCall(const char* call, const std::string& reason)
{
    log("%s: %s", call, reason.c_str());
    // Without a watch nobody asks: the reason is only logged.
    if (t_watches != 0)
        t_reasons.push_back(reason);
}

RefusalWatch::RefusalWatch() noexcept : _mark(t_reasons.size())
{
    ++t_watches;
}

RefusalWatch::~RefusalWatch()
{
    // What the outermost watch did not take is nobody's.
    if (--t_watches == 0)
        t_reasons.clear();
}

bool RefusalWatch::refused() const noexcept
{
    return t_reasons.size() > _mark;
}

std::string RefusalWatch::take()
{
    if (!refused())
        return std::string();
    std::string reason = std::move(t_reasons.back());
    t_reasons.resize(_mark);
    return reason;
}

} // namespace kite
