#pragma once

namespace kite {

// The key and sign of encrypted scripts. The key is a build setting (KITE_SCRIPT_KEY); like any
// secret it stays out of logs.
class ScriptKey
{
public:
    static const char* key();
    static int keyLength();
    static const char* sign();
    static int signLength();
};

} // namespace kite
