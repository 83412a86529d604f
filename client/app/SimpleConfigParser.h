#pragma once

#include <string>

// The game's settings in config.json. Only the orientation is read: "init_cfg"."isLandscape", a
// boolean, landscape by default.
class SimpleConfigParser
{
public:
    // Made, reading config.json through the search paths, on first use; never destroyed.
    static SimpleConfigParser* getInstance();

    // Reads the flag from the file (empty: config.json through the search paths). A missing,
    // empty or unparsable file, or a value that is not a boolean, leaves the flag.
    void readConfig(const std::string& path);
    bool isLanscape() const { return _landscape; }

private:
    SimpleConfigParser() = default;

    bool _landscape = true;
};
