#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kite::network {

// Collects the header lines of HTTP responses as a transfer reports them and writes the
// response header text callers read: "HTTP/1.1 <code> <phrase>", then "\nName: value" per
// field, no final line feed. A new status line (a redirect's next hop, an interim 1xx)
// starts the collection over, so only the final response's fields remain.
class HttpHeaderText
{
public:
    // One raw line, with or without its CR LF. Returns true when the line was a status line.
    bool addLine(const char* data, size_t length);

    int statusCode() const { return _status; }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return _fields; }
    // The text for the given status code and the fields collected.
    std::string text(long code) const;

    // Our own table of reason phrases; "" for an unknown code.
    static const char* statusPhrase(long code);

private:
    int _status = 0;
    std::vector<std::pair<std::string, std::string>> _fields;
};

} // namespace kite::network
