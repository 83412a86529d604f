#pragma once

// A WebSocket server on the python3-websockets library that answers each message, however large,
// with "ok", and ends when its one connection does: a send is through once its answer is in,
// and nothing large comes back to disturb the next measurement.
inline const char* webSocketAckPeerScript()
{
    return R"(
import asyncio, sys
try:
    import websockets
except ImportError:
    print('python3-websockets is not installed', flush=True)
    sys.exit(0)
async def ack(ws, path=None):
    async for message in ws:
        await ws.send('ok')
    done.set()
async def main():
    global done
    done = asyncio.Event()
    async with websockets.serve(ack, '127.0.0.1', 0, max_size=None, subprotocols=['default-protocol']) as server:
        print('port', server.sockets[0].getsockname()[1], flush=True)
        await asyncio.wait_for(done.wait(), 900)
asyncio.run(main())
)";
}
