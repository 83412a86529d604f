#pragma once

#include "support/PythonPeer.h"

#include <string>

// A WebSocket server on the python3-websockets library that answers each message, however large,
// with "ok", and ends when its one connection does: a send is through once its answer is in,
// and nothing large comes back to disturb the next measurement.
inline std::string webSocketAckPeerScript()
{
    return kite::test::webSocketServerScript("    async for message in ws:\n"
                                             "        await ws.send('ok')\n"
                                             "    done.set()\n",
                                             ", max_size=None", 900);
}
