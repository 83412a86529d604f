#pragma once

#include <string>

namespace SocketBasic {

// The socket library's error: a message and a stack text that is always "Not available".
class Exception
{
public:
    explicit Exception(const std::string& message) : _message(message), _stack("Not available") {}
    virtual ~Exception() = default;

    virtual const std::string ToString() const { return _message; }
    virtual const std::string Stack() const { return _stack; }

private:
    std::string _message;
    std::string _stack;
};

} // namespace SocketBasic
