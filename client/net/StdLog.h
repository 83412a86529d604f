#pragma once

#include <string>

namespace SocketBasic {

class ISocketHandler;
class Socket;

enum loglevel_t
{
    LOG_LEVEL_INFO = 0,
    LOG_LEVEL_WARNING,
    LOG_LEVEL_ERROR,
    LOG_LEVEL_FATAL
};

// Where a reactor sends its error records, when it has a sink at all.
class StdLog
{
public:
    virtual ~StdLog() = default;
    virtual void error(ISocketHandler* handler, Socket* socket, const std::string& call, int err,
                       const std::string& sysErr, loglevel_t level) = 0;
};

} // namespace SocketBasic
