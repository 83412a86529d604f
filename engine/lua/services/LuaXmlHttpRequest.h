#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/Ref.h"

struct lua_State;

namespace kite::network {
class HttpClient;
class HttpRequest;
class HttpResponse;
} // namespace kite::network

// The native side of kt.XMLHttpRequest: one request prepared by open/setRequestHeader, sent
// through the HTTP client's immediate path, with one handler call when the answer is in.
class LuaMinXmlHttpRequest : public kite::Ref
{
public:
    enum class ResponseType
    {
        STRING = 0,
        ARRAY_BUFFER,
        BLOB,
        DOCUMENT,
        JSON,
    };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    void open(const std::string& method, const std::string& url, bool async);
    // A body of null sends none.
    void send(const std::string* body);
    void abort();
    void setRequestHeader(const std::string& field, const std::string& value);
    std::string getAllResponseHeaders() const;
    // Null when the response has no header of that name.
    const std::string* getResponseHeader(const std::string& name) const;

    std::string _url;
    std::string _meth;
    std::string _type;
    std::vector<char> _data;
    size_t _dataSize = 0;
    // Counts the bodies received: the Lua string made from one is kept until the next.
    unsigned int _dataGeneration = 0;
    int _readyState = 0;
    int _status = 0;
    std::string _statusText;
    ResponseType _responseType = ResponseType::STRING;
    unsigned int _timeout = 0;
    bool _isAsync = false;
    kite::network::HttpRequest* _httpRequest;
    bool _isNetwork = true;
    bool _withCredentialsValue = true;
    std::map<std::string, std::string> _httpHeader;
    std::map<std::string, std::string> _requestHeader;
    bool _errorFlag = false;
    bool _isAborted = false;
    // Moves on at each open and abort: an answer is taken only while it still matches the
    // number its send saw, so a request that was aborted or replaced changes nothing.
    unsigned int _requestSerial = 0;

private:
    void handleRequestResponse(kite::network::HttpClient* client, kite::network::HttpResponse* response,
                               unsigned int serial);
    void readHeaderLine(const std::string& line);
};

// Registers kt.XMLHttpRequest on the state; returns 1.
int register_xml_http_request(lua_State* L);
