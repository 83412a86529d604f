#include "network/HttpRequest.h"

namespace kite::network {

HttpRequest::~HttpRequest()
{
    if (_target)
        _target->release();
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    _selector = selector;
    // Last: the old target may hold the only reference to this request.
    ktRetainAssign(_target, target);
}

} // namespace kite::network
