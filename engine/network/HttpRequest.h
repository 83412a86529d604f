/*
 * Carries one request's settings from the caller to the code that performs the transfer. Setters
 * copy plain values into fields without checking them, and nothing is sent from here. The string,
 * vector and callback getters return references into the request, so a later set call shows
 * through them and they end with it.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace kite::network {

class HttpClient;
class HttpResponse;

using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);
using ktHttpRequestCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

// One HTTP request as a caller prepares it for HttpClient. Main thread only.
class HttpRequest : public Ref
{
public:
    enum class Type
    {
        GET,
        POST,
        PUT,
        DELETE,
        UNKNOWN,
    };

    HttpRequest() = default;
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // Replaces any earlier body; length alone sets the size, so zero bytes inside are kept and 0
    // leaves it empty.
    void setRequestData(const char* data, size_t length) { _requestData.assign(data, data + length); }
    const std::vector<char>& getRequestData() const { return _requestData; }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // The target is retained until the request dies.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    // Leaves target and selector untouched, so a request can hold both kinds of callback at once.
    void setResponseCallback(const ktHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const ktHttpRequestCallback& getCallback() const { return _callback; }

    // Each entry "Name:value".
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    // Counted reference, released by the destructor; getTarget adds none for its caller.
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    ktHttpRequestCallback _callback;
    std::vector<std::string> _headers;
};

} // namespace kite::network
