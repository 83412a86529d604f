#pragma once

class TransMsg;

// What scripts do with the game session, by opcode. Opcode 0 is ignored by every operation.
class NetUtils
{
public:
    // Finds or makes the opcode's receiver record and names its Lua global function.
    static void registerNetRecvScriptCallback(unsigned short opcode, const char* name);
    // Finds or makes the record; its earlier handler is released and the record owns this one.
    static void registerNetRecvScriptHandler(unsigned short opcode, int handler);
    // Destroys the record with all its receivers.
    static void unregisterProtocolCallback(unsigned short opcode);
    static void sendMessage(unsigned short opcode, const TransMsg& message);
};
