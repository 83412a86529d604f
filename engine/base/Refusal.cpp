#include "base/Refusal.h"

#include <new>
#include <vector>

#include "base/Log.h"

namespace kite {

namespace {
// The reasons of the refusals made while a watch lives and not yet handed over, oldest first: a
// nested call that hands its own over leaves those of the calls around it in place. Made at the
// first refusal under a watch (most calls make none) and gone with the outermost watch, so the
// thread keeps no object of its own to destroy at exit.
thread_local std::vector<std::string>* t_reasons = nullptr;
thread_local unsigned int t_watches = 0;
} // namespace

void refuseCall(const char* call, const std::string& reason)
{
    log("%s: %s", call, reason.c_str());
    // Without a watch nobody asks: the reason is only logged.
    if (t_watches == 0)
        return;
    if (!t_reasons)
        t_reasons = new (std::nothrow) std::vector<std::string>();
    if (t_reasons)
        t_reasons->push_back(reason);
}

RefusalWatch::RefusalWatch() noexcept : _mark(t_reasons ? t_reasons->size() : 0)
{
    ++t_watches;
}

RefusalWatch::~RefusalWatch()
{
    // What the outermost watch did not take is nobody's.
    if (--t_watches == 0) {
        delete t_reasons;
        t_reasons = nullptr;
    }
}

bool RefusalWatch::refused() const noexcept
{
    return t_reasons && t_reasons->size() > _mark;
}

std::string RefusalWatch::take()
{
    if (!refused())
        return std::string();
    std::string reason = std::move(t_reasons->back());
    t_reasons->resize(_mark);
    return reason;
}

} // namespace kite
