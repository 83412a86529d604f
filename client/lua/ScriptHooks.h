#pragma once

namespace kite {
class Sprite;
} // namespace kite

// Hooks the game's scripts call that do nothing on this platform.

class GLoger
{
public:
    // No debug build switch here: always false.
    static bool isDebug() { return false; }
};

class ColorUtils
{
public:
    static void AddColorGray(kite::Sprite*) {}
    static void RemoveColorGray(kite::Sprite*) {}
};

// Localised strings come from the scripts themselves; the hook is accepted and ignored.
inline void SetFetchLocalStringFuncHandler(int) {}
