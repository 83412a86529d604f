// The client's JSON settings files: config.json (orientation) and channel.json (the local channel's
// user), both read from files.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "app/LocalLoginChannel.h"
#include "app/SimpleConfigParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SimpleConfigParser::getInstance()->readConfig(kite::fuzz::writeScratchFile("config.json", data, size));
    kite::fuzz::writeScratchFile(LocalLoginChannel::kFileName, data, size);
    LocalLoginChannel channel(kite::fuzz::scratchFolder());
    (void)channel.hasUser();
    return 0;
}
