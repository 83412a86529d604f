/*
 * Hands out the built-in script key and sign, each as a pointer to be used with its own length.
 */
#include "lua/core/ScriptKey.h"

#include "lua/ScriptKeyBytes.inc"

namespace kite {

namespace {
const char kKey[] = {KITE_SCRIPT_KEY_BYTES};
const char kSign[] = "OIUHP";
} // namespace

const char* ScriptKey::key()
{
    return kKey;
}

int ScriptKey::keyLength()
{
    return KITE_SCRIPT_KEY_LENGTH;
}

const char* ScriptKey::sign()
{
    return kSign;
}

int ScriptKey::signLength()
{
    // Leaves out the terminating zero: sizeof counts 6 bytes, so this gives 5.
    return static_cast<int>(sizeof(kSign) - 1);
}

} // namespace kite
