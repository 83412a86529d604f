#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"

namespace kite::network {
class HttpClient;
class HttpResponse;
} // namespace kite::network

class NetDataWrap;

// Tagged messages to the platform endpoint over HTTP. A message goes to the base URL followed by
// its tag; the reply comes back on the main thread to the installed NetEventHandler with the tag
// (the application makes it "net_recv"), and a failure (a transport error or a status outside
// 2xx) with "NET_ERROR".
class NetManager : public kite::Ref
{
public:
    // The same numbering as the engine request's type.
    enum Type : int32_t
    {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    // Made and set up on first use (POST, empty URL); null when it cannot be set up.
    static NetManager* getInstance();
    // Ends the engine's HTTP client, then the manager. Requests in flight keep it alive.
    static void destroyInstance();

    // A value above 4 is stored as 4.
    void setType(int type);
    int getType() const { return _type; }
    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // False, sending nothing, when the base URL is empty. The body is taken up to its first zero
    // byte; the flag has no effect.
    bool sendMessage(const char* tag, const char* body, bool flag = true);

    void onHttpRequestCompleted(kite::network::HttpClient* client, kite::network::HttpResponse* response);
    bool recvMessage(const char* tag, const std::string& data);
    void onError(const char* tag, uint32_t code, const char* text);

    // The "NET_ERROR" body: u32 code, then the tag and the text each as a u16 count and bytes; a
    // text past 65,535 bytes is cut so that its count stays true.
    static std::string errorBody(const std::string& tag, uint32_t code, const std::string& text);

    static NetManager* sm_pInstance;

    ~NetManager() override = default;

private:
    NetManager() = default;
    bool init();

    Type _type = POST;
    NetDataWrap* _dataWrap = nullptr;
    std::string _url;
};
