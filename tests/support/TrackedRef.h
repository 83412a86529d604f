#pragma once

#include <functional>
#include <vector>

#include "base/Ref.h"

namespace kite {
namespace test {

// A Ref that notes its death: a counter, an ordered log of ids, and an optional hook that
// runs inside the destructor (to look at a container while it releases).
class TrackedRef : public Ref
{
public:
    explicit TrackedRef(int id = 0, std::vector<int>* deathLog = nullptr) : id(id), _deathLog(deathLog) {}
    ~TrackedRef() override
    {
        ++deaths();
        if (_deathLog)
            _deathLog->push_back(id);
        if (onDeath)
            onDeath();
    }

    // Deaths of every TrackedRef since the last reset.
    static int& deaths()
    {
        static int count = 0;
        return count;
    }

    int id;
    std::function<void()> onDeath;

private:
    std::vector<int>* _deathLog;
};

} // namespace test
} // namespace kite
