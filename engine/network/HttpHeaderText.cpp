/*
 * Collects the header lines of a response and turns them back into one block of text. Lines go to
 * addLine in order of arrival: a status line discards the fields gathered so far, and later lines
 * add to or extend the list. Once the lines are in, text writes a fresh status line followed by
 * the fields that came after the last one received.
 */
#include "network/HttpHeaderText.h"

#include <cstring>
#include <strings.h>

namespace kite::network {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Returns true only for a status line, which tells the caller to drop the body of the previous
// response too. Lines it cannot use are skipped without an error.
bool HttpHeaderText::addLine(const char* data, size_t length)
{
    // The line ending may be CRLF, a bare LF or missing.
    while (length > 0 && (data[length - 1] == '\n' || data[length - 1] == '\r'))
        --length;
    std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // "HTTP/x.y NNN phrase": a new response starts.
        size_t at = line.find(' ');
        int code = 0;
        int digits = 0;
        if (at != std::string::npos) {
            // Reads at most three digits after the first space: "HTTP/1.1 404 Not Found" gives
            // 404. With fewer than three, the status becomes 0.
            for (size_t i = at + 1; i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '9'; ++i, ++digits)
                code = code * 10 + (line[i] - '0');
        }
        _status = digits == 3 ? code : 0;
        _fields.clear();
        return true;
    }
    // The blank line that closes a header block carries no field.
    if (line.empty())
        return false;
    if (isBlank(line[0])) {
        // An obsolete folded continuation belongs to the previous field.
        if (!_fields.empty()) {
            // The leading blanks shrink to one space: "a" continued by a tab and "b" becomes "a
            // b". A line of blanks alone adds nothing.
            size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos)
                _fields.back().second += " " + line.substr(first);
        }
        return false;
    }
    size_t colon = line.find(':');
    // Without a colon, or with nothing before it, there is no field name to store.
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string name = line.substr(0, colon);
    size_t begin = colon + 1;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    size_t end = line.size();
    // Stopping at begin leaves an empty value when only blanks follow the colon.
    while (end > begin && isBlank(line[end - 1]))
        --end;
    std::string value = line.substr(begin, end - begin);
    // Fields are a dictionary by name (case-insensitive); a repeated one joins the first.
    for (auto& field : _fields) {
        // The first spelling and position are kept: "Vary: a" followed by "vary: b" is stored as
        // "Vary" with "a, b".
        if (strcasecmp(field.first.c_str(), name.c_str()) == 0) {
            field.second += ", " + value;
            return false;
        }
    }
    _fields.emplace_back(std::move(name), std::move(value));
    return false;
}

std::string HttpHeaderText::text(long code) const
{
    std::string out = "HTTP/1.1 " + std::to_string(code) + " " + statusPhrase(code);
    for (const auto& field : _fields)
        out += "\n" + field.first + ": " + field.second;
    return out;
}

// Supplies the phrase from the code alone, since addLine does not keep the server's own wording.
// An unlisted code gives an empty phrase rather than null, so text can append it directly; 299
// yields "HTTP/1.1 299 " with the trailing space.
const char* HttpHeaderText::statusPhrase(long code)
{
    switch (code) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 305:
        return "Use Proxy";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "";
    }
}

} // namespace kite::network
