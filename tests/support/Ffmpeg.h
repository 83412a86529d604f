#pragma once

#include <cstdlib>
#include <string>

namespace kite::test {

// Runs Debian's ffmpeg on the arguments (inputs, then output options) and writes out, replacing
// it; true when ffmpeg succeeds. Quiet except for errors.
inline bool ffmpeg(const std::string& arguments, const std::string& out)
{
    const std::string command = "ffmpeg -hide_banner -loglevel error -y " + arguments + " '" + out + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace kite::test
