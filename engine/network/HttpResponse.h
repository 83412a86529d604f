#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"

namespace kite::network {

class HttpRequest;

// What a transfer gave back for one request. Holds its request alive.
class HttpResponse : public Ref
{
public:
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _pHttpRequest; }
    // True when the transfer completed, whatever the status code.
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    // The HTTP status, or -1 when the connection failed.
    long getResponseCode() const { return _responseCode; }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    const std::string& getResponseDataString() const { return _responseDataString; }

    void setSucceed(bool value) { _succeed = value; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }
    void setResponseHeader(const std::vector<char>& header) { _responseHeader = header; }
    void setResponseCode(long code) { _responseCode = code; }
    void setErrorBuffer(const char* text) { _errorBuffer = text ? text : ""; }

private:
    HttpRequest* _pHttpRequest;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = 0;
    std::string _errorBuffer;
    std::string _responseDataString;
};

} // namespace kite::network
