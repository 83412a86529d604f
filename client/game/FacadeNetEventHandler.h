#pragma once

#include "net/NetEventHandler.h"

// The game networking's deliveries as the application uses them: connection events and HTTP
// replies become "net_recv" notifications of the facade "AppMvc", and the opcode delay notices
// go to the script of the scene on screen. The application installs one at start-up.
class FacadeNetEventHandler : public NetEventHandler
{
public:
    // Dropped while there is no facade "AppMvc": asking for it would make one.
    void onConnectionEvent(const TransMsg& body) override;
    // Makes the facade when there is none yet.
    void onHttpMessage(const ProtocolUtils& body) override;
    // Dropped without a facade "AppMvc" or a scene on screen.
    void onOpcodeDelaying(const char* name, unsigned short opcode) override;
};
