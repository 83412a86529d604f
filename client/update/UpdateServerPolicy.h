#pragma once

#include <string>

// Which update servers the self-updater takes an answer from. Patches run as code at the next
// start, so nothing that anyone on the network path could have written is installed or acted on.
class UpdateServerPolicy
{
public:
    // Whether the answer to a request for `url` may be used, given the URL the transfer ended at
    // (`finalUrl`; empty before the transfer, when only `url` is judged). Each must be https (the
    // peer verified), or plain http to a loopback host (127.0.0.0/8, ::1, "localhost"), or plain
    // http to any host when `plainHttpAllowed`. Any other scheme, or a URL that does not parse, is
    // refused.
    static bool allows(const std::string& url, const std::string& finalUrl, bool plainHttpAllowed);
};
