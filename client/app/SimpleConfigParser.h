#pragma once

#include <string>

// The game's settings in config.json: the orientation, "init_cfg"."isLandscape", a boolean,
// landscape by default; and "init_cfg"."allowPlainHttpUpdates", read from the bundle's own file.
class SimpleConfigParser
{
public:
    // Made, reading config.json through the search paths, on first use; never destroyed.
    static SimpleConfigParser* getInstance();

    // Reads the flag from the file (empty: config.json through the search paths). A missing,
    // empty or unparsable file, or a value that is not a boolean, leaves the flag.
    void readConfig(const std::string& path);
    bool isLanscape() const { return _landscape; }

    // Whether the config.json at `path` turns on updates over plain http from hosts other than this
    // machine: only the boolean true does. The caller gives the shipped bundle's file, never one
    // found through the search paths, where a patch could shadow it.
    static bool allowsPlainHttpUpdates(const std::string& path);

private:
    SimpleConfigParser() = default;

    bool _landscape = true;
};
