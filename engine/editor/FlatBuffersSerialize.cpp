#include "editor/FlatBuffersSerialize.h"

namespace studio {

FlatBuffersSerialize* FlatBuffersSerialize::getInstance()
{
    // Lives for the rest of the process.
    static FlatBuffersSerialize* instance = new FlatBuffersSerialize();
    return instance;
}

void FlatBuffersSerialize::deleteFlatBufferBuilder()
{
    if (!builder)
        return;
    builder->Clear();
    builder.reset();
}

int FlatBuffersSerialize::getResourceType(const std::string& text) const
{
    if (text == "Normal" || text == "Default")
        return 0;
    if (text == "MarkedSubImage")
        return isSimulator ? 0 : 1;
    return 1;
}

} // namespace studio
