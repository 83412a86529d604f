/*
 * Judges stream readiness and tracks connecting, where only a change of state touches the timeout.
 */
#include "net/StreamSocket.h"

namespace SocketBasic {

bool StreamSocket::Ready()
{
    return GetSocket() != -1 && !Connecting() && !CloseAndDelete();
}

void StreamSocket::SetConnecting(bool on)
{
    if (on == _connecting)
        return;
    _connecting = on;
    SetTimeout(on ? _connectTimeout : 0);
}

} // namespace SocketBasic
