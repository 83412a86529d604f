/*
 * Takes one reference on the request and gives it back at destruction, skipping both for null.
 */
#include "network/HttpResponse.h"

#include "network/HttpRequest.h"

namespace kite::network {

HttpResponse::HttpResponse(HttpRequest* request) : _pHttpRequest(request)
{
    if (_pHttpRequest)
        _pHttpRequest->retain();
}

HttpResponse::~HttpResponse()
{
    if (_pHttpRequest)
        _pHttpRequest->release();
}

} // namespace kite::network
