#include "update/UpdateServerPolicy.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>

namespace {

bool loopbackHost(std::string host)
{
    if (strcasecmp(host.c_str(), "localhost") == 0)
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        in6_addr address;
        return inet_pton(AF_INET6, host.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// The URL is taken apart by the same parser the transfer uses, so the host judged here is the
// host the transfer reaches (userinfo, ports, paths and brackets all as libcurl reads them).
bool allowsOne(const std::string& url, bool plainHttpAllowed)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool allowed = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        if (strcasecmp(scheme, "https") == 0)
            allowed = true;
        else if (strcasecmp(scheme, "http") == 0)
            allowed = plainHttpAllowed || loopbackHost(host);
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return allowed;
}

} // namespace

bool UpdateServerPolicy::allows(const std::string& url, const std::string& finalUrl, bool plainHttpAllowed)
{
    return allowsOne(url, plainHttpAllowed) && (finalUrl.empty() || allowsOne(finalUrl, plainHttpAllowed));
}
