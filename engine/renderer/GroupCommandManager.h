#pragma once

#include <vector>

#include "base/Ref.h"

namespace kite {

class Renderer;

// Hands out render queue ids to group commands, reusing released ones before asking the renderer for
// a new queue.
class GroupCommandManager : public Ref
{
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override = default;

    int getGroupID();
    void releaseGroupID(int groupID);

private:
    Renderer* _renderer;
    std::vector<int> _unusedIDs;
};

} // namespace kite
