#pragma once

// The engine's zip-archive reader: minizip's read side, reachable under the engine's namespace
// for the file utilities and the self-updater. Only reading is offered.
#include <minizip/unzip.h>

namespace kite {

using ::unz_file_info;
using ::unz_global_info;
using ::unzFile;

using ::unzClose;
using ::unzCloseCurrentFile;
using ::unzGetCurrentFileInfo;
using ::unzGetGlobalInfo;
using ::unzGoToFirstFile;
using ::unzGoToNextFile;
using ::unzLocateFile;
using ::unzOpen;
using ::unzOpenCurrentFile;
using ::unzReadCurrentFile;

} // namespace kite
